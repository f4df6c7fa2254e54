#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>

class QSqlQuery;

namespace platform {

class Connection;
class LongStatement;

// A read-only grid over the result of one statement, as the server's client library holds it:
// the rows are neither copied nor converted, only the cells a view asks for are read. The whole
// result is held once (like the command-line client's), so a large result costs no more than that.
class ResultSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultSetModel(QObject *parent = nullptr);
    ~ResultSetModel() override;

    // Runs `sql` as it stands on `conn` and shows its rows. Throws DbError with the server's
    // message (and shows nothing) when it fails or returns no rows.
    void run(Connection *conn, const QString &sql);
    // Drops the result: the grid empties and the memory is given back.
    void clear();
    bool isActive() const { return q_ != nullptr; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    // The held result lives on the link for long statements: the guard keeps that link open while
    // the result is shown (declared first, so it closes after the result is freed).
    std::unique_ptr<LongStatement> long_;
    std::unique_ptr<QSqlQuery> q_;
    QStringList columns_;
    int rows_ = 0;
};

} // namespace platform
