#pragma once

#include <QPointer>
#include <QTableView>

#include <functional>

namespace platform {

class GridWindow;
class WindowedModel;

// A grid over a register of any length that holds only the rows on screen: the view is given a
// window of the rows (those that fit, plus one), and its vertical scroll bar spans the whole
// register and moves the window. Rows are named by their position in the whole register.
// The table's current row stays where it is while the bar moves away from it.
class WindowedGrid : public QTableView {
    Q_OBJECT
public:
    explicit WindowedGrid(QWidget *parent = nullptr);

    // Shows `model` (called by WindowedModel::attachView).
    void setSourceModel(WindowedModel *model);
    WindowedModel *sourceModel() const;
    GridWindow *rowWindow() const { return window_; }

    // Rows in the whole register.
    int totalRows() const;
    // The position of the view's current row; -1 when it is not on screen.
    int currentRow() const;
    // The first position shown, and the rows shown whole.
    int firstRow() const;
    int visibleRows() const;
    // Makes position `row` current (shown first), in `column`.
    void setCurrentRow(int row, int column,
                       QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect);
    // Shows position `row` as `hint` asks.
    void scrollToRow(int row, ScrollHint hint = EnsureVisible);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

protected slots:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    // Starts the window at `row`: an open editor written and closed first, then the view's current
    // cell put on the table's current row when the window holds it.
    void moveWindow(int row);
    // The window at `row` with `rows` rows, as moveWindow does.
    void reshape(int row, int rows);
    // The view's current cell on the table's current row when the window holds it, else none;
    // the table does not move.
    void placeCurrent();
    // The row titles wide enough for the highest position.
    void fitRowTitles();
    // The bar's range and value for the whole register (without moving the window).
    void updateBar();
    // Runs `f` (the base class's own scrolling) with the bar and the row titles left where they are.
    void keepingBar(const std::function<void()> &f);
    int tableRow() const;

    QPointer<WindowedModel> source_;
    GridWindow *window_ = nullptr;
    bool moving_ = false;
    bool laying_ = false;
    bool telling_ = false; // the selection model is telling of a new current cell
    bool wholeRows_ = false; // the current row was selected whole
    int column_ = 0; // the current cell's column, kept while the current row is off screen
};

} // namespace platform
