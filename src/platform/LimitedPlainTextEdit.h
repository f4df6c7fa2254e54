#pragma once

#include <QPlainTextEdit>
#include <QStringView>

#include <functional>

namespace platform {

// A plain text edit that takes no paste or drop that would make its text longer than a limit in
// UTF-8 bytes (as the text is sent to the server): the text stays as it was and refused() says
// how long it would have been. Taking in megabytes costs the edit seconds and hundreds of MB of
// memory, for a text that could not be used. Typed text is not limited here.
// In a form: promote the .ui's QPlainTextEdit to it and set the limit in the form's constructor.
class LimitedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The limit, asked for at each paste or drop (the form may read it from the server then).
    void setByteLimit(std::function<qint64()> limit) { limit_ = std::move(limit); }

    // The length of `text` in UTF-8 bytes, counted without converting it.
    static qint64 utf8Length(QStringView text);

signals:
    void refused(qint64 bytes, qint64 limit);

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    std::function<qint64()> limit_;
};

} // namespace platform
