#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

namespace platform {

class Dataset;
class Field;

// A grid's view of a dataset's loaded rows. Editing a cell edits the dataset's row (auto-edit);
// scrolling to the end reads the next window of a large table.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *ds, QObject *parent = nullptr);

    // The columns shown, by field name; empty means every field.
    void setColumns(const QStringList &fieldNames);
    void setTitles(const QStringList &titles);
    void setReadOnly(bool ro) { readOnly_ = ro; }
    Dataset *dataset() const { return ds_; }
    int fieldIndex(int column) const;
    // A value of field `f` as a grid shows it (display) or edits it (edit role).
    static QVariant cellValue(const Field *f, const QVariant &v, int role);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Extra formatting per row (e.g. grey italics for cancelled services).
    std::function<QVariant(int row, int column, int role)> rowStyle;

private:
    void reset();
    QPointer<Dataset> ds_;
    QStringList columns_;
    QStringList titles_;
    bool readOnly_ = false;
};

} // namespace platform
