#pragma once

#include "platform/StringEnumerator.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <memory>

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
    // `source` from its start. The object keeps the enumerator. Throws platform::Error when either
    // is missing.
    void init(QLineEdit *edit, std::shared_ptr<StringEnumerator> source);

    QLineEdit *edit() const { return edit_; }
    QCompleter *completer() const { return completer_; }
    const std::shared_ptr<StringEnumerator> &enumerator() const { return source_; }
    QStringList suggestions() const;
    // The drop-down list is showing.
    bool listVisible() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited();
    void showList(const QString &prefix, bool evenEmpty);
    void take(const QString &text);

    int options_ = None;
    QPointer<QLineEdit> edit_;
    std::shared_ptr<StringEnumerator> source_;
    QCompleter *completer_ = nullptr;
    QStringListModel *model_ = nullptr;
    bool typed_ = false; // the last key pressed typed a character
    bool busy_ = false;
};

} // namespace platform
