#pragma once

#include <QList>
#include <QObject>

class QModelIndex;
class QTableView;

namespace platform {

// Keeps a read-only grid's columns within its width, so that it never scrolls sideways: each
// column as wide as its title and the values of the rows in sight need, and as wide as designed
// where there is room for that. When the columns need more than the grid's width, the widest are
// narrowed (never below their titles); a value that no longer fits is elided and shows whole in
// its tooltip. The columns are fitted again when the grid is resized or its rows are read again.
class ColumnFitter : public QObject {
    Q_OBJECT
public:
    // Fits `grid`'s columns from now on; `designed` holds the widths the columns have where there
    // is room (none: the values' own). The fitter belongs to the grid.
    static ColumnFitter *install(QTableView *grid, const QList<int> &designed = {});

    // Fits the columns to the values now shown.
    void fit();

    // What the value of `index` needs in `grid` to show whole: its text in the cell's font, the
    // cell's margins and grid line.
    static int valueWidth(const QTableView *grid, const QModelIndex &index);
    // What column `column` needs for its title and the values of rows `firstRow`..`lastRow`
    // (those that exist), with a little room besides.
    static int neededWidth(const QTableView *grid, int column, int firstRow, int lastRow);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    ColumnFitter(QTableView *grid, const QList<int> &designed);
    // The width the columns may take: the grid's, less its frame, row header and vertical bar.
    int room() const;

    QTableView *grid_;
    QList<int> designed_;
    bool fitting_ = false;
};

} // namespace platform
