#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QTableView;

namespace platform {

class Dataset;
class Field;

// What every grid over a dataset's fields shares: the columns shown and their titles, which
// cells may be edited, the formatting of a value, and writing an edited cell into the row.
class FieldGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    FieldGridModel(Dataset *ds, QObject *parent);

    // The columns shown, by field name; empty means every field.
    void setColumns(const QStringList &fieldNames);
    void setTitles(const QStringList &titles);
    void setReadOnly(bool ro) { readOnly_ = ro; }
    // Columns shown but not edited in the grid, by field name (the fields stay writable elsewhere).
    void setReadOnlyColumns(const QStringList &fieldNames) { readOnlyColumns_ = fieldNames; }
    Dataset *dataset() const { return ds_; }
    int fieldIndex(int column) const;
    // The first column whose cells the operator may edit, -1 when none.
    int firstEditableColumn() const;
    // Whether the operator may type into some of its cells (and so add rows by typing).
    bool takesTyping() const;

    // The view's row of the dataset's current row, -1 when none.
    virtual int rowOfCurrent() = 0;
    // Shows the model in `view` and keeps the view's current row and the dataset's current row
    // together in both directions (see linkView).
    virtual void attachView(QTableView *view);
    // How a view places the model's rows: the position of a view's index, the position of the
    // view's current row (-1 when none), and making a position the view's current row, shown.
    struct ViewRows {
        std::function<int(const QModelIndex &)> position;
        std::function<int()> currentPosition;
        std::function<void(int row, int column)> showCurrent;
    };
    // Keeps the current rows of `view` (already showing the model, or a window of it) and of the
    // dataset together in both directions: a row chosen in the view becomes the dataset's current
    // row (the view goes back when the dataset refuses to move), and the dataset's current row,
    // moved, added or read again, becomes the view's. A row being added becomes current in its
    // first editable cell, so that what the operator types next goes into it.
    void linkView(QAbstractItemView *view, ViewRows rows);
    // Runs `f` (which does not throw) with the view's current row changed without the dataset following.
    void holdingView(const std::function<void()> &f);
    // A value of field `f` as a grid shows it (display) or edits it (edit role).
    static QVariant cellValue(const Field *f, const QVariant &v, int role);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // Extra formatting per row (e.g. grey italics for cancelled services).
    std::function<QVariant(int row, int column, int role)> rowStyle;

protected:
    // Makes `row` the dataset's current row; false when the row is not there.
    virtual bool moveToRow(int row) = 0;
    // The value of field `fi` in `row` as the grid shows it (cached changes included).
    virtual QVariant valueAt(int row, int fi) const = 0;

    QPointer<Dataset> ds_;
    QStringList columns_;
    QStringList titles_;
    QStringList readOnlyColumns_;
    bool readOnly_ = false;

private:
    // Whether `row` is the dataset's current row (the one an edit buffer belongs to).
    bool isCurrentRow(int row) const;
    // The view's current row on the dataset's, selected again when `select` even if it is there;
    // a row being added taken in its first editable cell when `newRowFirstCell`.
    void showCurrentInView(bool select, bool newRowFirstCell);
    QPointer<QAbstractItemView> view_;
    ViewRows viewRows_;
    int syncing_ = 0;
};

// A grid's view of a dataset's loaded rows. Editing a cell edits the dataset's row (auto-edit);
// scrolling to the end reads the next window of a large table.
class DatasetModel : public FieldGridModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *ds, QObject *parent = nullptr);

    int rowOfCurrent() override;
    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

protected:
    bool moveToRow(int row) override;
    QVariant valueAt(int row, int fi) const override;

private:
    void reset();
    int lastRowCount_ = 0; // rows the view was last told of
};

} // namespace platform
