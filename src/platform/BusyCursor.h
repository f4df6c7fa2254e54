#pragma once

#include <functional>
#include <memory>

namespace platform {

// While it lives the program shows the busy cursor over all its windows: work the operator
// started and waits for. The cursor comes back when it goes, also when the work fails; nested
// ones stack. End its scope before a message box, which should not show a busy cursor.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    // For work that lets the event loop turn (to repaint, to show its progress, to wait for a
    // thread): from now on the operator's keys and clicks are dropped, so that nothing is started
    // again or closed under the work. Esc calls `onEscape` when given (to stop the work).
    void holdInput(std::function<void()> onEscape = {});

private:
    class InputHold;
    std::unique_ptr<InputHold> hold_;
};

} // namespace platform
