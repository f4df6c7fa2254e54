#pragma once

#include <QString>
#include <QStringList>

class QSqlQuery;

namespace platform {

// A table or column name quoted for the server.
QString quoteIdentifier(const QString &name);

// Turns ":name" parameters into positional ones, skipping quoted text. Names in order of use.
QString toPositional(const QString &sql, QStringList *names);

QString sqlErrorMessage(const QSqlQuery &q);

// The first word of a statement in capitals, after blanks, opening brackets and comments; empty
// when something else comes first. A comment the server runs ("/*!", "/*M!") is no comment here:
// the word is then empty.
QString leadingKeyword(const QString &sql);

// The first part of a statement that takes a lock another session can wait on: a locking read
// ("FOR UPDATE", "LOCK IN SHARE MODE") or a named-lock function ("GET_LOCK" and its kin), found
// wherever the server would read it as code: in any case, across blanks and comments, inside a
// comment the server runs, in a subquery. Text in quotes (strings, quoted names) is no code; the
// session's sql_mode says whether a backslash escapes a quote (not with NO_BACKSLASH_ESCAPES) and
// whether "..." is a name (ANSI_QUOTES: then without escapes). Empty when there is none.
QString lockingPart(QStringView sql, bool backslashEscapes, bool ansiQuotes);

} // namespace platform
