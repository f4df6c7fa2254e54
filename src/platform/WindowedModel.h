#pragma once

#include "platform/Dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <list>

class QTableView;

namespace platform {

// A grid's view of a large table that is never read whole. The row count is the server's count
// (less the cached deletions, plus the cached insertions at the end); the rows a view asks for are
// read in pages around them, by key from a neighbouring page or by position from the nearer end.
// The table itself stays the cursor: selecting a row locates it, editing a cell edits the
// table's row, and its cached changes show in place of the server's values.
// The model shows no rows until its first refresh(), so that making it costs no count.
class WindowedModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WindowedModel(Table *table, QObject *parent = nullptr);

    void setColumns(const QStringList &fieldNames);
    void setTitles(const QStringList &titles);
    void setReadOnly(bool ro) { readOnly_ = ro; }
    void setPageSize(int n) { pageSize_ = n; }
    Table *table() const { return table_; }
    int fieldIndex(int column) const;

    // Counts again and forgets the pages read (after the server's rows changed).
    void refresh();
    // Makes `row` the table's current row (locating it by key); false when it is not there.
    bool moveTableTo(int row);
    // The view's row of the table's current row, -1 when none.
    int rowOfCurrent();
    // The value of field `fi` in `row`, with the table's cached changes and edit buffer applied.
    QVariant rowValue(int row, int fi);
    int pagesRead() const { return pagesRead_; }
    // Shows the model in `view` and keeps the view's current row and the table's current row
    // together in both directions.
    void attachView(QTableView *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Extra formatting per row (colours of a column, ...).
    std::function<QVariant(int row, int column, int role)> rowStyle;

private:
    struct Page {
        int number = 0;
        QList<RowPtr> rows;
    };
    void tableRowsReset();
    void rebuildIndex();
    const RowPtr *serverRow(int row);
    Page *page(int number);
    QList<RowPtr> readPage(int number);
    QList<RowPtr> runSelect(const QString &where, const QVariantList &vals, bool descending, int limit, int offset);
    QString deletedClause(QVariantList &vals) const;
    int countServer() const;

    QPointer<Table> table_;
    QStringList columns_;
    QStringList titles_;
    bool readOnly_ = false;
    int pageSize_ = 100;
    int maxPages_ = 20;
    int serverRows_ = 0; // rows on the server less the cached deletions
    bool counted_ = false;
    QList<QVariant> deletedKeys_;
    QList<RowPtr> tail_; // inserted rows not yet on the server
    std::list<Page> pages_; // most recently used first
    QHash<QString, int> loadedByKey_; // key -> row of the table's loaded rows
    QHash<QString, RowPtr> pendingByKey_;
    int pagesRead_ = 0;
    int syncing_ = 0;
    QPointer<QTableView> view_;
    void showCurrentInView();
};

} // namespace platform
