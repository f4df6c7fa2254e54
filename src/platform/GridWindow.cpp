/*
 * Shows a slice of a longer model by adding an offset to each row it passes on. The source's
 * signals drive it: resets are bracketed in the constructor, and other row changes go through
 * rowsMoved, which tells the views about added or dropped rows and refreshes the rest. Reads and
 * edits reach the source through sourceIndex. total() is asked live, while rows_ holds the count
 * the views already know, so the two may differ until rowsMoved runs.
 */
#include "platform/GridWindow.h"

#include <algorithm>

namespace platform {

GridWindow::GridWindow(QAbstractItemModel *source, QObject *parent) : QAbstractTableModel(parent), source_(source)
{
    // The flag covers the whole reset, so that rowsMoved cannot announce insertions or removals
    // between beginResetModel and endResetModel.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        resetting_ = true;
        beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // The offset is settled first, because the row count depends on it and the source may now
        // be shorter.
        offset_ = clampedOffset(offset_);
        rows_ = std::clamp(total() - offset_, 0, size_);
        resetting_ = false;
        endResetModel();
        emit totalChanged();
    });
    connect(source, &QAbstractItemModel::dataChanged, this, &GridWindow::sourceDataChanged);
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { rowsMoved(offset_); });
    connect(source, &QAbstractItemModel::rowsInserted, this, &GridWindow::sourceRowsChanged);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &GridWindow::sourceRowsChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o == Qt::Horizontal)
            emit headerDataChanged(o, first, last);
    });
    rows_ = std::clamp(total(), 0, size_);
}

int GridWindow::total() const { return source_ ? source_->rowCount() : 0; }

// With 100 rows and size 10 the largest offset is 91, which shows rows 91 to 99 and leaves the
// tenth place empty. With 5 rows the limit is 0.
int GridWindow::clampedOffset(int row) const
{
    // The last window holds the last rows and leaves its partly shown row empty.
    return std::clamp(row, 0, std::max(0, total() - size_ + 1));
}

void GridWindow::setSize(int rows)
{
    rows = std::max(1, rows);
    if (rows == size_)
        return;
    size_ = rows;
    rowsMoved(offset_);
}

void GridWindow::setOffset(int row)
{
    row = clampedOffset(row);
    if (row != offset_)
        rowsMoved(row);
}

void GridWindow::rowsMoved(int newOffset)
{
    if (resetting_)
        return;
    newOffset = clampedOffset(newOffset);
    const int newRows = std::clamp(total() - newOffset, 0, size_);
    // Rows come and go only at the window's end, even when it moves. Going from offset 0 to 91 in
    // the case of 100 rows and size 10 removes just row 9. Offset and count change between the
    // begin and end calls, as the model protocol requires.
    if (newRows > rows_) {
        beginInsertRows({}, rows_, newRows - 1);
        offset_ = newOffset;
        rows_ = newRows;
        endInsertRows();
    } else if (newRows < rows_) {
        beginRemoveRows({}, newRows, rows_ - 1);
        offset_ = newOffset;
        rows_ = newRows;
        endRemoveRows();
    } else {
        offset_ = newOffset;
    }
    // Every remaining row may now stand for another source row, so all values and titles are
    // announced. An empty window has no valid corner indexes to send.
    if (rows_ > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
}

void GridWindow::sourceRowsChanged()
{
    rowsMoved(offset_);
    emit totalChanged();
}

void GridWindow::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Cuts the changed range down to the window. With offset 20 and 10 rows, source rows 15 to 22
    // become 0 to 2; a range wholly outside gives first above last, and nothing is sent.
    const int first = std::max(topLeft.row(), offset_) - offset_;
    const int last = std::min(bottomRight.row(), offset_ + rows_ - 1) - offset_;
    if (first <= last)
        emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

QModelIndex GridWindow::indexOf(int row, int column) const
{
    return row >= offset_ && row < offset_ + rows_ ? index(row - offset_, column) : QModelIndex();
}

QModelIndex GridWindow::sourceIndex(const QModelIndex &index) const
{
    if (!source_ || !index.isValid())
        return {};
    return source_->index(offset_ + index.row(), index.column());
}

int GridWindow::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int GridWindow::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !source_ ? 0 : source_->columnCount();
}

QVariant GridWindow::data(const QModelIndex &index, int role) const { return sourceIndex(index).data(role); }

QVariant GridWindow::headerData(int section, Qt::Orientation o, int role) const
{
    if (!source_)
        return {};
    if (o == Qt::Horizontal)
        return source_->headerData(section, o, role);
    if (role == Qt::DisplayRole)
        return offset_ + section + 1;
    return source_->headerData(offset_ + section, o, role);
}

Qt::ItemFlags GridWindow::flags(const QModelIndex &index) const
{
    const QModelIndex s = sourceIndex(index);
    return s.isValid() ? s.flags() : Qt::NoItemFlags;
}

bool GridWindow::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // No dataChanged is emitted here: the one the source sends comes back through
    // sourceDataChanged.
    const QModelIndex s = sourceIndex(index);
    return s.isValid() && source_->setData(s, value, role);
}

} // namespace platform
