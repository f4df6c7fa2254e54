#include "platform/AutoComplete.h"

#include "platform/Errors.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringListModel>

namespace platform {

namespace {

// Strings read from the enumerator per call.
constexpr quint32 kBatch = 64;
// Strings of a filtering source read for a text at once: a few screens of the list (seven rows
// each); the server reads one index entry per string, and the list lays out each.
constexpr quint32 kPrefixBatch = 20;

bool typesText(const QKeyEvent *ke)
{
    if (ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete)
        return false;
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = ke->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

} // namespace

AutoComplete::AutoComplete(QObject *parent) : QObject(parent) {}

AutoComplete::~AutoComplete() = default;

void AutoComplete::init(QLineEdit *edit, std::shared_ptr<StringEnumerator> source)
{
    if (!edit)
        throw Error(QStringLiteral("Autocompletamento: nessun campo di testo"));
    if (!source)
        throw Error(QStringLiteral("Autocompletamento: nessun elenco di suggerimenti"));

    QStringList strings;
    byPrefix_ = source->filtersByPrefix();
    if (byPrefix_) {
        // The first strings of the empty text: ready for Up and Down, and a check of the source.
        source->setPrefix(QString());
        more_ = source->next(kPrefixBatch, strings) == EnumResult::Ok;
    } else {
        source->reset();
        for (;;) {
            quint32 got = 0;
            const EnumResult r = source->next(kBatch, strings, &got);
            if (r != EnumResult::Ok || got == 0)
                break;
        }
    }

    edit_ = edit;
    source_ = std::move(source);
    if (!parent())
        setParent(edit);

    model_ = new QStringListModel(strings, this);
    completer_ = new QCompleter(model_, this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setWidget(edit);
    // Keys typed while the list is open go to the list first; watch them there too.
    completer_->popup()->installEventFilter(this);
    edit->installEventFilter(this);
    if (byPrefix_) {
        QScrollBar *bar = completer_->popup()->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (more_ && value == bar->maximum())
                loadMore();
        });
    }

    connect(edit, &QLineEdit::textEdited, this, [this] { textEdited(); });
    connect(completer_, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &text) { take(text); });
    connect(completer_, qOverload<const QString &>(&QCompleter::highlighted), this,
            [this](const QString &text) { take(text); });
}

QStringList AutoComplete::suggestions() const { return model_ ? model_->stringList() : QStringList(); }

bool AutoComplete::listVisible() const { return completer_ && completer_->popup()->isVisible(); }

bool AutoComplete::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && edit_ && completer_ && watched == completer_->popup())
        return pressBesideList(static_cast<QMouseEvent *>(event));
    if (event->type() != QEvent::KeyPress || !edit_ || !completer_)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    if (typesText(ke))
        typed_ = true;
    if (watched == edit_ && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)
        && (options_ & UpDownKeyDropsList) && !listVisible()) {
        const QString text = edit_->text();
        showList(edit_->hasSelectedText() ? text.left(edit_->selectionStart()) : text, true);
        return true;
    }
    return false;
}

bool AutoComplete::pressBesideList(QMouseEvent *press)
{
    QWidget *list = completer_->popup();
    const QPoint global = press->globalPosition().toPoint();
    if (list->rect().contains(list->mapFromGlobal(global)))
        return false;
    // The list closes and the click reaches what it was aimed at in the edit's window: the first
    // click on a button after typing does what the button says, instead of only closing the list.
    // The release that follows a press which closed a popup goes nowhere, so the whole click is
    // given here.
    list->hide();
    QWidget *window = edit_->window();
    const QPoint at = window->mapFromGlobal(global);
    QWidget *target = window->rect().contains(at) ? window->childAt(at) : nullptr;
    if (target && target->isEnabled()) {
        const QPointF local = target->mapFromGlobal(press->globalPosition());
        QMouseEvent down(QEvent::MouseButtonPress, local, press->globalPosition(), press->button(), press->buttons(),
                         press->modifiers());
        QCoreApplication::sendEvent(target, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, local, press->globalPosition(), press->button(), Qt::NoButton,
                       press->modifiers());
        QCoreApplication::sendEvent(target, &up);
    }
    return true;
}

void AutoComplete::textEdited()
{
    if (busy_ || !edit_)
        return;
    const bool typed = typed_;
    typed_ = false;
    // Read the edit itself: a binder may have changed the case of what was typed.
    const QString text = edit_->text();
    if (options_ & AutoSuggest)
        showList(text, false);

    if (!(options_ & AutoAppend) || !typed || text.isEmpty() || edit_->hasSelectedText()
        || edit_->cursorPosition() != text.size())
        return;
    load(text);
    completer_->setCompletionPrefix(text);
    if (completer_->completionCount() == 0)
        return;
    completer_->setCurrentRow(0);
    const QString match = completer_->currentCompletion();
    if (match.size() <= text.size())
        return;
    const QString rest = match.mid(text.size());
    busy_ = true;
    edit_->insert(rest); // as typed: the edit's own listeners (the binder) see the whole text
    busy_ = false;
    const int end = edit_->text().size();
    if (end > text.size())
        edit_->setSelection(end, text.size() - end);
}

void AutoComplete::showList(const QString &prefix, bool evenEmpty)
{
    if (prefix.isEmpty() && !evenEmpty) {
        completer_->popup()->hide();
        return;
    }
    load(prefix);
    completer_->setCompletionPrefix(prefix);
    if (completer_->completionCount() == 0) {
        completer_->popup()->hide();
        return;
    }
    completer_->complete();
}

// The matches of `prefix` in the model, from a source that filters by prefix.
void AutoComplete::load(const QString &prefix)
{
    if (!byPrefix_ || (loaded_ && prefix == loadedPrefix_))
        return;
    if (!retryAt_.hasExpired())
        return; // the model stays empty
    QStringList strings;
    bool more = false;
    try {
        source_->setPrefix(prefix);
        more = source_->next(kPrefixBatch, strings) == EnumResult::Ok;
    } catch (const std::exception &e) {
        failed(e);
        return;
    }
    loadedPrefix_ = prefix;
    loaded_ = true;
    more_ = more;
    model_->setStringList(strings);
    answered();
}

// The next matches, when the operator scrolls to the end of the list.
void AutoComplete::loadMore()
{
    QStringList strings;
    try {
        more_ = source_->next(kPrefixBatch, strings) == EnumResult::Ok;
    } catch (const std::exception &e) {
        failed(e);
        return;
    }
    if (strings.isEmpty())
        return;
    QAbstractItemView *popup = completer_->popup();
    const int scroll = popup->verticalScrollBar()->value();
    const int current = popup->currentIndex().row();
    const int at = model_->rowCount();
    model_->insertRows(at, int(strings.size()));
    for (int i = 0; i < strings.size(); ++i)
        model_->setData(model_->index(at + i), strings[i]);
    // The completer filters its model again: the list stays where the operator was.
    completer_->setCompletionPrefix(loadedPrefix_);
    if (current >= 0)
        popup->setCurrentIndex(popup->model()->index(current, 0));
    popup->verticalScrollBar()->setValue(scroll);
}

void AutoComplete::suspend()
{
    loaded_ = false;
    more_ = false;
    unavailable_ = true;
    retryAt_.setRemainingTime(retryMs_);
    if (model_)
        model_->setStringList({});
    if (completer_)
        completer_->popup()->hide();
}

void AutoComplete::resume() { retryAt_ = QDeadlineTimer(); }

void AutoComplete::failed(const std::exception &e)
{
    const bool told = unavailable_;
    suspend();
    if (told)
        return;
    const bool noServer = dynamic_cast<const ConnectionLostError *>(&e) != nullptr;
    emit suggestionsUnavailable(noServer ? QStringLiteral("il server del database non risponde") : messageOf(e));
}

void AutoComplete::answered()
{
    if (!unavailable_)
        return;
    unavailable_ = false;
    emit suggestionsAvailable();
}

void AutoComplete::take(const QString &text)
{
    if (!edit_ || busy_)
        return;
    busy_ = true;
    edit_->selectAll();
    edit_->insert(text);
    busy_ = false;
}

} // namespace platform
