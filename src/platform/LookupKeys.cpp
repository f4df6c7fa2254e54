#include "platform/LookupKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

namespace platform {

void LookupKeys::install(QComboBox *combo)
{
    if (!combo || combo->isEditable() || combo->findChild<LookupKeys *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new LookupKeys(combo);
}

LookupKeys::LookupKeys(QComboBox *combo) : QObject(combo), combo_(combo) { combo->installEventFilter(this); }

bool LookupKeys::type(const QString &c)
{
    if (!last_.isValid() || last_.hasExpired(kPauseMs))
        typed_.clear();
    last_.start();
    // Kept even when no row starts with it: the keys that follow extend what was typed, and never
    // start a choice of their own from the middle of it.
    typed_ += c;
    // The shown column's rows, in the list's order (Qt's own search is case-insensitive here).
    const int row = combo_->findText(typed_, Qt::MatchStartsWith);
    if (row < 0)
        return false;
    if (row != combo_->currentIndex()) {
        combo_->setCurrentIndex(row);
        emit combo_->activated(row);
        emit combo_->textActivated(combo_->itemText(row));
    }
    return true;
}

bool LookupKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != combo_ || combo_->isEditable())
        return false;
    if (event->type() == QEvent::FocusIn) {
        typed_.clear();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: // the choice is made: Enter goes on to the window (a picker's Ok)
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        typed_.clear();
        return false;
    default:
        break;
    }
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false; // arrows, F4, Alt+Down and the like: the box's own
    if (!type(text))
        QApplication::beep();
    return true;
}

} // namespace platform
