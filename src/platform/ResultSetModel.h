#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QTimer;

namespace platform {

class Connection;
class ReadOnlyLink;

// A read-only grid over the result of one query typed by the operator, as the server's client
// library holds it: the rows are not copied, only those a view asks for are read, a block at a
// time. The whole result is held once (like the command-line client's), so a large result costs
// no more than that. The query runs on a read-only link of its own, opened for each run. A large
// result reaches the view in steps, one per turn of the event loop, so that the window never
// stops answering; it is given back in the background.
class ResultSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultSetModel(QObject *parent = nullptr);
    ~ResultSetModel() override;

    // Runs `sql` as it stands, with `conn`'s settings, and shows its rows. Throws DbError with the
    // server's message (and shows nothing) when it fails, returns no rows or is no query (it is
    // then not run; see ReadOnlyLink). The caller's events are processed while the statement
    // runs; false, with nothing shown, when stop() ended it.
    bool run(Connection *conn, const QString &sql);
    // Called while run() waits: the server stops the statement, asked through `conn`'s link.
    void stop();
    bool isRunning() const { return running_ != nullptr; }
    // Drops the result and closes its link: the grid empties at once, the memory is given back in
    // the background (ReadOnlyLink::waitClosed waits for it).
    void clear();
    bool isActive() const { return link_ != nullptr; }
    // The rows of the result, also those not yet handed to the view.
    int totalRows() const { return total_; }
    // Whether rows of the result are still to be handed to the view.
    bool isFilling() const { return rows_ < total_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    // Hands the view the next step of rows, as many as it takes in a short time.
    void showMore();

    // The values of `row`, read with the rows around it; null when out of the result.
    const QVariantList *rowValues(int row) const;

    std::unique_ptr<ReadOnlyLink> link_; // open while its result is shown
    QStringList columns_;
    int rows_ = 0;  // the rows the view has
    int total_ = 0; // the rows of the result
    int step_ = 0;  // the rows of the next step
    QTimer *feed_;  // hands the rows over, one step a turn
    mutable QList<QVariantList> block_; // the rows last read, from row blockFirst_
    mutable int blockFirst_ = 0;
    ReadOnlyLink *running_ = nullptr; // the link of the statement run() waits for
};

} // namespace platform
