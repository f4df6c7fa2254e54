/*
 * Measures what a paste or drop would leave in the edit and passes it to the base class only when
 * it fits; with no limit set, or data without text, nothing is measured.
 */
#include "platform/LimitedPlainTextEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace platform {

qint64 LimitedPlainTextEdit::utf8Length(QStringView text)
{
    qint64 n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair (4 bytes) counts 2 for each half.
        n += u < 0x80 ? 1 : (u < 0x800 || c.isSurrogate()) ? 2 : 3;
    }
    return n;
}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (limit_ && source && source->hasText()) {
        const qint64 limit = limit_();
        const QString added = source->text();
        // The selection is taken off because the insertion replaces it: 10 bytes with 4 selected
        // and 6 pasted make 12.
        const qint64 bytes = utf8Length(toPlainText()) - utf8Length(textCursor().selection().toPlainText()) + utf8Length(added);
        if (bytes > limit) {
            emit refused(bytes, limit);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace platform
