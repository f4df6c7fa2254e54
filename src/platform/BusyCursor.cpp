#include "platform/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

// Drops the input meant for any window of the program, and sees Esc first. A window opened over
// the work meanwhile (a message) takes input as usual: it must be answered for the work to go on.
class BusyCursor::InputHold : public QObject {
public:
    explicit InputHold(std::function<void()> onEscape)
        : onEscape_(std::move(onEscape)), modal_(QApplication::activeModalWidget())
    {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (QApplication::activeModalWidget() != modal_)
            return false;
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape && onEscape_)
                onEscape_();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close: // the window's close button; the program's own closing goes on
            if (!e->spontaneous())
                return false;
            e->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    std::function<void()> onEscape_;
    QPointer<QWidget> modal_; // the modal window when the work began, if any
};

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor()
{
    hold_.reset();
    QApplication::restoreOverrideCursor();
}

void BusyCursor::holdInput(std::function<void()> onEscape) { hold_ = std::make_unique<InputHold>(std::move(onEscape)); }

} // namespace platform
