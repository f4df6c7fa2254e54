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

} // namespace platform
