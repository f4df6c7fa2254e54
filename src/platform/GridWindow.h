#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace platform {

// The rows [offset, offset + size) of a long model, as a model of their own: a view over it keeps
// its per-row bookkeeping for those rows only, whatever the length of the whole. Moving the window
// changes the values shown (dataChanged), not the rows, so an open view keeps its state; the row
// titles are the whole model's positions counted from 1.
class GridWindow : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridWindow(QAbstractItemModel *source, QObject *parent = nullptr);

    QAbstractItemModel *source() const { return source_; }
    int offset() const { return offset_; }
    // Rows in the whole model.
    int total() const;
    // The rows the window holds at most.
    int size() const { return size_; }
    void setSize(int rows);
    // Moves the window to start at `row` (kept within the whole model).
    void setOffset(int row);
    // The window's index of position `row` of the whole model; invalid outside the window.
    QModelIndex indexOf(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The whole model's rows were added, removed or counted again.
    void totalChanged();

private:
    QModelIndex sourceIndex(const QModelIndex &index) const;
    int clampedOffset(int row) const;
    // Starts the window at `newOffset`: the rows added or dropped at its end, then every value
    // and title shown as changed.
    void rowsMoved(int newOffset);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceRowsChanged();

    QPointer<QAbstractItemModel> source_;
    int offset_ = 0;
    int size_ = 1;
    int rows_ = 0; // rows as the views were last told
    bool resetting_ = false;
};

} // namespace platform
