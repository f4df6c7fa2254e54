#include "platform/SqlText.h"

#include "platform/Connection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace platform {

namespace {

// One piece of a statement's code, as the server's reader splits it.
struct Token {
    enum Kind { Word, QuotedName, Open, Other } kind;
    QStringView text; // a word or a quoted name, without its quotes
};

bool isWordChar(QChar c)
{
    // Only ASCII letters: a digit or any other character splits a word here, which may find a
    // word the server reads as part of a longer name, never the other way round.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$';
}

// Calls `take` with each token of `sql`'s code. Blanks and comments separate tokens and make none;
// the text of a comment the server runs ("/*!", "/*M!", with its version digits) is code; strings
// are Other tokens, quoted names QuotedName ones. `backslashInSingle`, `backslashInDouble`: whether a backslash escapes the next
// character in '...' and in "..." (server settings: NO_BACKSLASH_ESCAPES, and ANSI_QUOTES, which
// makes "..." a name without escapes).
template <class Take> void scanCode(QStringView sql, bool backslashInSingle, bool backslashInDouble, Take take)
{
    const qsizetype n = sql.size();
    bool inRunComment = false;
    qsizetype i = 0;
    auto skipTo = [&](qsizetype from, QStringView end) {
        const qsizetype at = sql.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c.unicode() <= u' ') {
            ++i;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            const bool escapes = c == u'\'' ? backslashInSingle : c == u'"' ? backslashInDouble : false;
            qsizetype j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == u'\\') {
                    j += 2;
                } else if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c)
                        j += 2; // a doubled quote stands for itself
                    else
                        break;
                } else {
                    ++j;
                }
            }
            const qsizetype end = std::min(j, n);
            // "..." is a name with ANSI_QUOTES: taken as one either way, which refuses a string before a
            // bracket only when that is no valid statement anyway.
            take(Token{c == u'\'' ? Token::Other : Token::QuotedName, sql.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == u'/' && next == u'*') {
            const QStringView rest = sql.mid(i + 2);
            if (rest.startsWith(u'!') || rest.startsWith(u"M!")) {
                i += rest.startsWith(u'!') ? 3 : 4;
                while (i < n && sql[i].isDigit())
                    ++i;
                inRunComment = true;
            } else {
                i = skipTo(i + 2, u"*/");
            }
        } else if (c == u'*' && next == u'/' && inRunComment) {
            inRunComment = false;
            i += 2;
        } else if (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= n || sql[i + 2].unicode() <= u' '))) {
            i = skipTo(i + 1, u"\n");
        } else if (isWordChar(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(sql[j]))
                ++j;
            take(Token{Token::Word, sql.mid(i, j - i)});
            i = j;
        } else {
            take(Token{c == u'(' ? Token::Open : Token::Other, sql.mid(i, 1)});
            ++i;
        }
    }
}

} // namespace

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

QString lockingPart(QStringView sql, bool backslashEscapes, bool ansiQuotes)
{
    static const QStringList functions = {QStringLiteral("GET_LOCK"), QStringLiteral("RELEASE_LOCK"),
                                          QStringLiteral("RELEASE_ALL_LOCKS"), QStringLiteral("IS_FREE_LOCK"),
                                          QStringLiteral("IS_USED_LOCK")};
    auto is = [](const Token &t, QStringView word) {
        return t.kind == Token::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
    };
    QString found;
    Token prev{Token::Other, {}};
    scanCode(sql, backslashEscapes, backslashEscapes && !ansiQuotes, [&](const Token &t) {
        if (!found.isEmpty())
            return;
        if (is(prev, u"FOR") && (is(t, u"UPDATE") || is(t, u"SHARE")))
            found = QStringLiteral("FOR ") + t.text.toString().toUpper();
        else if (is(prev, u"LOCK") && is(t, u"IN"))
            found = QStringLiteral("LOCK IN SHARE MODE");
        else if (t.kind == Token::Open && (prev.kind == Token::Word || prev.kind == Token::QuotedName)) {
            // A function of the server is called by its name, quoted or not, with blanks or
            // comments before the bracket.
            for (const QString &f : functions)
                if (prev.text.compare(f, Qt::CaseInsensitive) == 0)
                    found = f;
        }
        prev = t;
    });
    return found;
}

} // namespace platform
