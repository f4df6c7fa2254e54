#include "platform/WidthLimit.h"

#include "platform/Field.h"

#include <QLineEdit>

#include <algorithm>

namespace platform {

namespace {

qsizetype charCount(const QString &s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate()))
            ++n;
    return n;
}

} // namespace

void WidthLimit::install(QLineEdit *edit, int chars)
{
    if (edit && chars > 0)
        new WidthLimit(edit, chars);
}

WidthLimit::WidthLimit(QLineEdit *edit, int chars) : QObject(edit), edit_(edit), chars_(chars), before_(edit->text())
{
    edit->setMaxLength(2 * chars);
    // The edit emits textEdited before textChanged: what textChanged leaves is the text before
    // the next change, whether the operator's or the program's.
    connect(edit, &QLineEdit::textEdited, this, &WidthLimit::edited);
    connect(edit, &QLineEdit::textChanged, this, [this] { before_ = edit_->text(); });
}

void WidthLimit::edited()
{
    const QString now = edit_->text();
    if (charCount(now) <= chars_) {
        before_ = now;
        return;
    }
    // The change put `now.mid(start, end - start)` in place of a part of the text before it; the
    // cursor stands at the end of what went in, and the rest of the text is as it was.
    qsizetype end = edit_->cursorPosition();
    qsizetype tail = now.size() - end;
    if (tail < 0 || tail > before_.size() || before_.right(tail) != now.right(tail)) {
        tail = 0; // not where the cursor says: the longest common end
        const qsizetype most = std::min(now.size(), before_.size());
        while (tail < most && now[now.size() - 1 - tail] == before_[before_.size() - 1 - tail])
            ++tail;
        end = now.size() - tail;
    }
    qsizetype start = 0;
    while (start < end && start < before_.size() - tail && now[start] == before_[start])
        ++start;
    if (start > 0 && now[start - 1].isHighSurrogate())
        --start;
    const QString head = now.left(start), rest = now.mid(end);
    const qsizetype room = std::max<qsizetype>(0, chars_ - charCount(head) - charCount(rest));
    const QString in = leftChars(now.mid(start, end - start), int(room));
    const QString kept = head + in + rest;
    before_ = kept;
    edit_->setText(kept);
    edit_->setCursorPosition(int(head.size() + in.size()));
}

} // namespace platform
