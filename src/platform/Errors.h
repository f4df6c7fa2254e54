#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// A failure with a message meant for the operator (the error box shows it as is).
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), msg_(message) {}
    const QString &message() const { return msg_; }

private:
    QString msg_;
};

// A failure reported by the database server or the connection; the message is the server's own.
class DbError : public Error {
public:
    using Error::Error;
};

// The link to the server broke (server stopped, connection cut or killed, no answer in time).
// Nothing of the statement's transaction is stored; the connection reconnects on its next use.
class ConnectionLostError : public DbError {
public:
    using DbError::DbError;
};

// The link broke while the server was committing: the transaction may or may not be stored.
class CommitUnknownError : public ConnectionLostError {
public:
    using ConnectionLostError::ConnectionLostError;
};

// Posting a row whose required column is empty.
class FieldRequiredError : public Error {
public:
    FieldRequiredError(const QString &fieldName, const QString &message) : Error(message), field_(fieldName) {}
    const QString &fieldName() const { return field_; }

private:
    QString field_;
};

// A value that a column cannot take: text that does not read as a number or a date of its kind.
class FieldValueError : public Error {
public:
    FieldValueError(const QString &fieldName, const QString &message) : Error(message), field_(fieldName) {}
    const QString &fieldName() const { return field_; }

private:
    QString field_;
};

// An applied update or deletion found no row: another workstation changed or removed it.
class RecordChangedError : public DbError {
public:
    using DbError::DbError;
    RecordChangedError(const QString &message, const QString &dataset) : DbError(message), dataset_(dataset) {}
    // The name of the dataset whose change found no row (empty when not known).
    const QString &dataset() const { return dataset_; }

private:
    QString dataset_;
};

// A value chosen from a list whose row another workstation has since renamed or deleted.
class StaleChoiceError : public Error {
public:
    StaleChoiceError(const QString &caption, const QString &message) : Error(message), caption_(caption) {}
    // The field as the operator knows it (e.g. "Colonnina").
    const QString &caption() const { return caption_; }

private:
    QString caption_;
};

// Ends the current action without a word: the operator has already been told, or nothing is to be said.
class SilentAbort {
};

[[noreturn]] inline void abortSilently() { throw SilentAbort{}; }

// The message of any exception, for the error boxes.
QString messageOf(const std::exception &e);

} // namespace platform
