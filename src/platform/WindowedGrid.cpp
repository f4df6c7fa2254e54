/*
 * Drives the table view from a small window of rows whose offset gives the position of its first
 * row in the register. Bar moves arrive in scrollContentsBy, keys in moveCursor and size changes
 * in updateGeometries; with a model set, they end in reshape when the window has to change. That
 * method remembers the current cell's column, clears the selection, shifts the window, puts the
 * current cell back from the table's own position and then sets the bar. Three flags keep the base
 * class's callbacks from moving the window at the wrong moment. Without a source model the grid
 * acts as a plain table view.
 */
#include "platform/WindowedGrid.h"

#include "platform/Dialogs.h"
#include "platform/GridWindow.h"
#include "platform/WindowedModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionHeader>

#include <algorithm>

namespace platform {

WindowedGrid::WindowedGrid(QWidget *parent) : QTableView(parent)
{
    // Per item, the bar's value counts rows, so it can serve directly as a position in the
    // register.
    setVerticalScrollMode(ScrollPerItem);
    // The base class places the row titles by the bar's value when the rows change: the window
    // always starts at the top.
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, [this] {
        if (window_)
            verticalHeader()->setOffset(0);
    });
}

void WindowedGrid::setSourceModel(WindowedModel *model)
{
    GridWindow *old = window_;
    source_ = model;
    window_ = new GridWindow(model, this);
    // The extra row fills the strip left below the last whole one: a 310-pixel viewport with
    // 30-pixel rows shows 10 whole rows and holds 11.
    window_->setSize(visibleRows() + 1);
    setModel(window_);
    // Deleted only after setModel has moved the view onto the new window.
    delete old;
    connect(window_, &GridWindow::totalChanged, this, [this] {
        fitRowTitles();
        updateBar();
    });
    // The model is given register positions, not view rows: row 3 of a window starting at 200 is
    // 203.
    model->linkView(this, {[this](const QModelIndex &i) { return firstRow() + i.row(); }, [this] { return currentRow(); },
                           [this](int row, int column) { setCurrentRow(row, column); }});
    fitRowTitles();
    updateBar();
}

WindowedModel *WindowedGrid::sourceModel() const { return source_; }

int WindowedGrid::totalRows() const { return window_ ? window_->total() : 0; }

int WindowedGrid::firstRow() const { return window_ ? window_->offset() : 0; }

int WindowedGrid::visibleRows() const
{
    // Assumes rows of the default height. Both limits matter: the inner one prevents a division by
    // zero, the outer one keeps at least one row when the viewport is lower than a row.
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

int WindowedGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? firstRow() + i.row() : -1;
}

int WindowedGrid::tableRow() const
{
    // Stays -1 without a source; the lookup may have to count rows on the server.
    int row = -1;
    if (source_)
        guard([&] { row = source_->rowOfCurrent(); });
    return row;
}

void WindowedGrid::setCurrentRow(int row, int column, QItemSelectionModel::SelectionFlags flags)
{
    if (!window_)
        return;
    // The window must hold the row before an index for it can be made.
    scrollToRow(row, EnsureVisible);
    const QModelIndex i = window_->indexOf(row, column);
    if (!i.isValid())
        return;
    if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(i, flags);
}

void WindowedGrid::scrollToRow(int row, ScrollHint hint)
{
    if (!window_)
        return;
    const int rows = visibleRows();
    int top = firstRow();
    switch (hint) {
    case EnsureVisible:
        // Moves as little as possible. With 10 rows from 20, row 25 changes nothing, row 15 gives
        // top 15 and row 30 gives top 21.
        if (row < top)
            top = row;
        else if (row >= top + rows)
            top = row - rows + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - rows + 1;
        break;
    case PositionAtCenter:
        top = row - (rows - 1) / 2;
        break;
    }
    // The top may lie outside the register here (row 3 at the bottom of 10 rows gives -6); reshape
    // brings it into range.
    moveWindow(top);
}

void WindowedGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!window_ || !index.isValid() || index.model() != window_) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (moving_)
        return; // the current cell placed after a move stays where the move put it
    const int row = firstRow() + index.row();
    if (telling_ && (index.row() >= visibleRows() || hint != EnsureVisible)) {
        // A new current cell not shown whole: the window moves once everyone (the table too)
        // has heard of the cell, as moving it now would change the cell they are told of.
        const int column = index.column();
        QMetaObject::invokeMethod(
            this,
            [this, row, column, hint] {
                // The current cell may have changed before this runs, and then the request is
                // dropped. The index is made anew because the window may have moved as well.
                if (window_ && currentRow() == row)
                    scrollTo(window_->indexOf(row, column), hint);
            },
            Qt::QueuedConnection);
        return;
    }
    scrollToRow(row, hint);
    // Across, as any grid does.
    const QModelIndex i = window_->indexOf(row, index.column());
    if (i.isValid())
        keepingBar([&] { QTableView::scrollTo(i, EnsureVisible); });
}

void WindowedGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class scrolls to the new cell during this call, and the flag lets scrollTo put off
    // a move of the window.
    telling_ = true;
    QTableView::currentChanged(current, previous);
    telling_ = false;
}

void WindowedGrid::moveWindow(int row)
{
    if (window_)
        reshape(row, window_->size());
}

void WindowedGrid::reshape(int row, int rows)
{
    // Clearing and setting the current cell below can lead back here; a nested move is ignored.
    if (!window_ || moving_)
        return;
    if (!source_ || !selectionModel() || model() != window_) { // being set up: nothing current yet
        window_->setSize(rows);
        window_->setOffset(row);
        return;
    }
    // The last start still fills the view: 100 rows with 10 visible allow 0 to 90, and a register
    // shorter than the view allows only 0.
    row = std::clamp(row, 0, std::max(0, totalRows() - visibleRows()));
    if (row == firstRow() && rows == window_->size())
        return;
    moving_ = true;
    const QModelIndex cur = currentIndex();
    // Without a current cell the earlier values are kept, so the column and whole-row selection
    // return when the bar comes back to the table's row.
    if (cur.isValid()) {
        wholeRows_ = selectionModel()->isRowSelected(cur.row(), {});
        column_ = cur.column();
    }
    // Leaving the cell writes an open editor into its row, while the window still holds it.
    source_->holdingView([this] { selectionModel()->clear(); });
    // The window changes only while no cell is current, and placeCurrent follows because its index
    // depends on the new offset.
    window_->setSize(rows);
    window_->setOffset(row);
    placeCurrent();
    moving_ = false;
    updateBar();
}

void WindowedGrid::placeCurrent()
{
    const QModelIndex i = window_->indexOf(tableRow(), column_);
    source_->holdingView([&] {
        if (!i.isValid()) {
            selectionModel()->clear();
            return;
        }
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (wholeRows_ || selectionBehavior() == SelectRows)
            flags |= QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(i, flags);
    });
}

void WindowedGrid::updateBar()
{
    if (!window_)
        return;
    // The range ends where reshape stops the window, so the bar's value and the window's start can
    // agree over the whole register.
    QScrollBar *bar = verticalScrollBar();
    const int rows = visibleRows();
    bar->setSingleStep(1);
    bar->setPageStep(rows);
    // A change of value moves the window (scrollContentsBy), which is already there.
    bar->setRange(0, std::max(0, totalRows() - rows));
    bar->setValue(firstRow());
}

void WindowedGrid::keepingBar(const std::function<void()> &f)
{
    QScrollBar *bar = verticalScrollBar();
    const int min = bar->minimum(), max = bar->maximum(), page = bar->pageStep(), value = bar->value();
    {
        // The base class computes the bar from the window's few rows. Its signals are blocked so
        // that neither those values nor their restoring moves the window; the range goes back
        // before the value, which would otherwise be cut to the wrong range.
        const QSignalBlocker block(bar);
        f();
        bar->setRange(min, max);
        bar->setPageStep(page);
        bar->setSingleStep(1);
        bar->setValue(value);
    }
    verticalHeader()->setOffset(0);
}

void WindowedGrid::fitRowTitles()
{
    // As wide as the highest position needs in the titles' bold (the current row's), so that the
    // column does not change width while the bar moves.
    QHeaderView *h = verticalHeader();
    QStyleOptionHeader opt;
    opt.initFrom(h);
    // One zero per digit of the total: 12345 rows give "00000", and an empty register still gets
    // one digit.
    opt.text = QString(QString::number(std::max(1, totalRows())).size(), u'0');
    QFont bold = h->font();
    bold.setBold(true);
    opt.fontMetrics = QFontMetrics(bold);
    h->setMinimumWidth(style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width());
}

void WindowedGrid::updateGeometries()
{
    if (!window_) {
        QTableView::updateGeometries();
        return;
    }
    if (laying_)
        return;
    laying_ = true;
    // Runs before the rows are counted, since laying out the headers and bars can change the
    // viewport's height.
    keepingBar([this] { QTableView::updateGeometries(); });
    const int rows = visibleRows() + 1;
    if (rows != window_->size()) {
        // A current row on screen stays on screen when the grid gets shorter.
        int first = firstRow();
        const int current = currentRow();
        // Going from 10 whole rows to 6 makes `rows` 7. With first 20 and current 28, first
        // becomes 23, and 23 to 28 are shown whole. A current row of -1 never passes the test.
        if (current >= first + rows - 1)
            first = current - rows + 2;
        reshape(first, rows);
        keepingBar([this] { QTableView::updateGeometries(); });
    }
    laying_ = false;
    updateBar();
}

void WindowedGrid::doItemsLayout()
{
    QTableView::doItemsLayout(); // lays out through updateGeometries()
    // The base layout offsets the titles by the bar's value, which is a register position here and
    // not a row of the window.
    if (window_)
        verticalHeader()->setOffset(0);
}

// `dy` only signals that the bar moved; the new start is read from the bar itself.
void WindowedGrid::scrollContentsBy(int dx, int dy)
{
    if (!window_) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    // The bar moves the window; the view itself never scrolls down.
    if (dy != 0)
        moveWindow(verticalScrollBar()->value());
    if (dx != 0)
        QTableView::scrollContentsBy(dx, 0);
}

QModelIndex WindowedGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int total = totalRows();
    if (!window_ || total == 0 || window_->columnCount() == 0)
        return QTableView::moveCursor(action, modifiers);
    // The starting row is the view's, else the table's, else the first shown. With the table on
    // 500 and the bar at 0, Down goes to 501.
    int row = currentRow();
    if (row < 0)
        row = tableRow(); // the bar moved away from it: the keys go on from the table's row
    if (row < 0)
        row = firstRow();
    const QModelIndex cur = currentIndex();
    int column = cur.isValid() ? cur.column() : column_;
    const int last = total - 1, lastColumn = window_->columnCount() - 1;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
        row = std::max(0, row - 1);
        break;
    case MoveDown:
        row = std::min(last, row + 1);
        break;
    case MovePageUp:
        row = std::max(0, row - visibleRows());
        break;
    case MovePageDown:
        row = std::min(last, row + visibleRows());
        break;
    case MoveHome:
        column = 0;
        if (ctrl)
            row = 0;
        break;
    case MoveEnd:
        column = lastColumn;
        if (ctrl)
            row = last;
        break;
    case MoveLeft:
        column = std::max(0, column - 1);
        break;
    case MoveRight:
        column = std::min(lastColumn, column + 1);
        break;
    case MoveNext:
        // Past the last column the next row follows, and the register's last cell leads back to
        // its first; MovePrevious mirrors this.
        if (column < lastColumn) {
            ++column;
        } else {
            column = 0;
            row = row < last ? row + 1 : 0;
        }
        break;
    case MovePrevious:
        if (column > 0) {
            --column;
        } else {
            column = lastColumn;
            row = row > 0 ? row - 1 : last;
        }
        break;
    }
    // Scrolling comes first: an index made before the window moved would name a different register
    // row afterwards.
    scrollToRow(row, EnsureVisible);
    return window_->indexOf(row, column);
}

} // namespace platform
