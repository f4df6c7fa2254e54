#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <functional>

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
    Dataset *dataset() const { return ds_; }
    int fieldIndex(int column) const;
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
    // Whether `row` is the dataset's current row (the one an edit buffer belongs to).
    virtual bool isCurrentRow(int row) const = 0;

    QPointer<Dataset> ds_;
    QStringList columns_;
    QStringList titles_;
    bool readOnly_ = false;
};

// A grid's view of a dataset's loaded rows. Editing a cell edits the dataset's row (auto-edit);
// scrolling to the end reads the next window of a large table.
class DatasetModel : public FieldGridModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *ds, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

protected:
    bool moveToRow(int row) override;
    QVariant valueAt(int row, int fi) const override;
    bool isCurrentRow(int row) const override;

private:
    void reset();
    int lastRowCount_ = 0; // rows the view was last told of
};

} // namespace platform
