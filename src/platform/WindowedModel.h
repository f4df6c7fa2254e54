#pragma once

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSqlQuery>
#include <QStringList>

#include <list>
#include <optional>

class QTableView;

namespace platform {

// A grid's view of a large table that is never read whole. The row count is the server's count
// (less the cached deletions, plus the cached insertions at the end); the rows a view asks for are
// read in pages around them, by key from a neighbouring page or by position from the nearer end.
// The table itself stays the cursor: selecting a row locates it, editing a cell edits the
// table's row, and its cached changes show in place of the server's values.
// The model shows no rows until its first refresh(), so that making it costs no count.
class WindowedModel : public FieldGridModel {
    Q_OBJECT
public:
    explicit WindowedModel(Table *table, QObject *parent = nullptr);

    void setPageSize(int n) { pageSize_ = n; }
    // Shows the rows in the order of `field` (then the key) instead of the key's; empty: the key.
    // Descending shows the highest first.
    // The server needs an index on the field for a large table. Set before the first refresh().
    void setOrderField(const QString &field, bool descending = false);
    // Places rows by the counts of `table` (columns blocco, righe: the rows whose key divided by
    // `blockSize` is blocco, kept by the server) instead of counting the whole table: a refresh and
    // a jump to any position then read a few rows whatever the table's size. A refresh asks the
    // server for their sum only; the position of the current row is summed by the server too, and
    // every count is read once a jump lands far from the rows placed so far. Without the table
    // (an older database), or in another order than the key's, the model counts as before.
    void setKeyBlocks(const QString &table, int blockSize);
    Table *table() const { return table_; }

    // Counts again and forgets the pages read (after the server's rows changed). `serverCount`:
    // the table's rows on the server as the caller counted them just before (ahead of the need,
    // on a link of its own), taken in place of a count of the model's own.
    void refresh(std::optional<int> serverCount = std::nullopt);
    // Makes `row` the table's current row (locating it by key); false when it is not there.
    bool moveTableTo(int row);
    // The view's row of the table's current row, -1 when none (also before the first refresh).
    int rowOfCurrent() override;
    // The value of field `fi` in `row`, with the table's cached changes and edit buffer applied.
    QVariant rowValue(int row, int fi);
    int pagesRead() const { return pagesRead_; }
    // The table's rows on the server as the last refresh() counted them, less the cached deletions.
    int serverRows() const { return serverRows_; }
    // A windowed grid shows the model through a window of rows; any other view shows it whole.
    void attachView(QTableView *view) override;

    int rowCount(const QModelIndex &parent = {}) const override;

signals:
    // A row chosen in a view that another workstation had deleted since it was read: the model
    // has then read the list again without it. `values`: the row as the view showed it.
    void rowGone(const QVariantList &values);

protected:
    bool moveToRow(int row) override { return moveTableTo(row); }
    QVariant valueAt(int row, int fi) const override;

private:
    struct Page {
        int number = 0;
        QList<RowPtr> rows;
    };
    void tableRowsReset();
    int findRow(const RowPtr &row);
    void rebuildIndex();
    const RowPtr *serverRow(int row);
    Page *page(int number);
    QList<RowPtr> readPage(int number);
    QList<RowPtr> runSelect(const QString &where, const QVariantList &vals, bool descending, int limit, int offset);
    QString deletedClause(QVariantList &vals) const;
    // The rows after (or before) `r` in the model's order.
    QString beyondClause(const RowPtr &r, bool before, QVariantList &vals) const;
    QString orderClause(bool descending) const;
    // Runs `sql` with `vals` bound in order on the table's connection.
    QSqlQuery run(const QString &sql, const QVariantList &vals = {}) const;
    // The number in the first column of the single row `sql` gives.
    int countOf(const QString &sql, const QVariantList &vals = {}) const;
    // `sql` (a condition already in place) restricted to rows not deleted in the cache.
    QString withoutDeleted(const QString &sql, QVariantList &vals) const;
    int countServer() const;
    // The sum of the counts (the server's rows, less the cached deletions), with the last block's
    // count checked against its rows. False when the database lacks the counts table.
    bool readTotal(bool &lastRight);
    void readBlocks();
    int blockAt(int row) const;
    qint64 blockStart(int b) const { return qint64(blocks_[b].block) * blockSize_; }
    int deletedInBlocks(qint64 from, qint64 to) const;
    int countInRange(const QVariant &from, const QVariant &to);
    int findByBlocks(const QVariant &key);
    std::optional<QList<RowPtr>> readNearAnchor(int start, int n);
    void checkBlock(qint64 block);
    void recountBlocks();
    void rebuildBlocks();

    QPointer<Table> table_;
    int pageSize_ = 100;
    int orderIndex_ = -1; // the field that orders the rows, -1 for the key
    bool descending_ = false; // highest first (empty values last)
    int maxPages_ = 20;
    int serverRows_ = 0; // rows on the server less the cached deletions
    bool counted_ = false;
    QList<QVariant> deletedKeys_;
    QList<RowPtr> tail_; // inserted rows not yet on the server
    std::list<Page> pages_; // most recently used first
    QHash<QString, int> loadedByKey_; // key -> row of the table's loaded rows
    QHash<QString, RowPtr> pendingByKey_;
    int pagesRead_ = 0;
    // The counts per block of keys, less the cached deletions: read whole at the first jump that
    // needs them after a refresh.
    struct Block {
        int block = 0;
        int rows = 0;
        int before = 0; // rows in the blocks before it
    };
    // A place known without the whole counts: `before` rows have a key below `key`.
    struct Anchor {
        qint64 key = 0;
        int before = 0;
    };
    void keepAnchor(const Anchor &a);
    QString blocksTable_;
    int blockSize_ = 0;
    bool useBlocks_ = false; // the rows are placed by the counts
    bool blocksRead_ = false; // blocks_ holds every count
    bool recountPending_ = false;
    qint64 lastBlock_ = -1; // the block of the highest key at the last refresh
    QList<Block> blocks_;
    QList<Anchor> anchors_;
    // The position last found for the table's current row, until the rows change.
    std::weak_ptr<RowData> placedRow_;
    int placedAt_ = -1;
};

} // namespace platform
