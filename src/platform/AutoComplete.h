#pragma once

#include "platform/StringEnumerator.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <memory>

class QMouseEvent;

class QCompleter;
class QStringListModel;

namespace platform {

// Suggestions for a line edit while the operator types, read from a string enumerator:
// a drop-down list of the matches, the rest of the first match typed ahead and selected, and the
// Up and Down keys opening the list. Matching ignores case.
class AutoComplete : public QObject {
    Q_OBJECT
public:
    enum Option {
        None = 0x0,
        AutoSuggest = 0x1,        // the drop-down list of matches
        AutoAppend = 0x2,         // the rest of the first match typed ahead, selected
        UpDownKeyDropsList = 0x20 // Up and Down open the list
    };

    explicit AutoComplete(QObject *parent = nullptr);
    ~AutoComplete() override;

    void setOptions(int options) { options_ = options; }
    int options() const { return options_; }

    // Attaches to `edit` (and becomes its child when it has no parent) and reads every string of
    // `source` from its start; a source that filters by prefix is asked instead, as the operator
    // types, for the first strings beginning with the text (more as the list scrolls down). The
    // object keeps the enumerator. Throws platform::Error when either is missing, and what the
    // source throws when it cannot read.
    void init(QLineEdit *edit, std::shared_ptr<StringEnumerator> source);

    QLineEdit *edit() const { return edit_; }
    QCompleter *completer() const { return completer_; }
    const std::shared_ptr<StringEnumerator> &enumerator() const { return source_; }
    // The strings offered now (for a source that filters by prefix: those read for the last text).
    QStringList suggestions() const;
    // The drop-down list is showing.
    bool listVisible() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pressBesideList(QMouseEvent *press); // a press outside the open list
    void textEdited();
    void showList(const QString &prefix, bool evenEmpty);
    void take(const QString &text);
    void load(const QString &prefix);
    void loadMore();

    int options_ = None;
    QPointer<QLineEdit> edit_;
    std::shared_ptr<StringEnumerator> source_;
    QCompleter *completer_ = nullptr;
    QStringListModel *model_ = nullptr;
    bool typed_ = false; // the last key pressed typed a character
    bool busy_ = false;
    bool byPrefix_ = false; // the source filters: the model holds the matches of loadedPrefix_
    QString loadedPrefix_;
    bool more_ = false; // the source may have more matches than the model holds
};

} // namespace platform
