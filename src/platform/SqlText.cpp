#include "platform/SqlText.h"

#include "platform/Connection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace platform {

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

QString sqlErrorMessage(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    // Whoever reports the failure, a broken link is marked so that the next use reconnects.
    if (Connection *c = Connection::ofDriver(q.driver()))
        c->noteFailure(e);
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

QString toPositional(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == u'\\' && i + 1 < sql.size()) {
                out += sql[++i];
            } else if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            out += c;
            continue;
        }
        if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetterOrNumber() || sql[i + 1] == u'_')
            && (i == 0 || sql[i - 1] != u':')) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1));
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QString leadingKeyword(const QString &sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && (sql[i].isSpace() || sql[i] == u'('))
            ++i;
        if (i + 1 < n && sql[i] == u'/' && sql[i + 1] == u'*') {
            const QStringView rest = QStringView(sql).mid(i + 2);
            if (rest.startsWith(u'!') || rest.startsWith(QStringLiteral("M!")))
                return {};
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return {};
            i = end + 2;
        } else if (i < n
                   && (sql[i] == u'#'
                       || (i + 1 < n && sql[i] == u'-' && sql[i + 1] == u'-' && (i + 2 == n || sql[i + 2].isSpace())))) {
            const qsizetype end = sql.indexOf(u'\n', i);
            if (end < 0)
                return {};
            i = end + 1;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$'))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

} // namespace platform
