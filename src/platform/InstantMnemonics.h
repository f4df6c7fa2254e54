#pragma once

#include <QObject>

namespace platform {

// Buttons answer their Alt+letter at once. Qt first shows a button pressed for 100 ms and only
// then clicks it, so the form or dialog the operator asked for would open that much later.
// Installed once on the application (install(), also before the application is made); an ambiguous letter, shared by two buttons of a
// window, still only moves the focus between them, as Qt does.
class InstantMnemonics : public QObject {
public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InstantMnemonics(QObject *parent) : QObject(parent) {}
};

} // namespace platform
