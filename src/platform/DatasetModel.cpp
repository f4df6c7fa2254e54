#include "platform/DatasetModel.h"

#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"

namespace platform {

DatasetModel::DatasetModel(Dataset *ds, QObject *parent) : QAbstractTableModel(parent), ds_(ds)
{
    connect(ds, &Dataset::rowsReset, this, &DatasetModel::reset);
    connect(ds, &Dataset::stateChanged, this, &DatasetModel::reset);
    connect(ds, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(ds, &Dataset::fieldChanged, this, [this] {
        const int row = ds_->currentIndex();
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DatasetModel::reset()
{
    beginResetModel();
    endResetModel();
}

void DatasetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    columns_ = fieldNames;
    endResetModel();
}

void DatasetModel::setTitles(const QStringList &titles)
{
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int DatasetModel::fieldIndex(int column) const
{
    if (!ds_)
        return -1;
    if (columns_.isEmpty())
        return column < ds_->fields().size() ? column : -1;
    Field *f = ds_->findField(columns_.value(column));
    return f ? f->index() : -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !ds_ || !ds_->isActive() ? 0 : ds_->loadedCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !ds_)
        return 0;
    return columns_.isEmpty() ? ds_->fields().size() : columns_.size();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!ds_ || !index.isValid())
        return {};
    if (rowStyle) {
        const QVariant v = rowStyle(index.row(), index.column(), role);
        if (v.isValid())
            return v;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int fi = fieldIndex(index.column());
    if (fi < 0)
        return {};
    return cellValue(ds_->fields()[fi], ds_->loadedValue(index.row(), fi), role);
}

QVariant DatasetModel::cellValue(const Field *f, const QVariant &v, int role)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (f->type()) {
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        const QString &fmt = role == Qt::EditRole ? f->editFormat() : f->displayFormat();
        if (!fmt.isEmpty())
            return formatFloat(fmt, v.toDouble());
        return v;
    }
    default:
        return v;
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole || !ds_)
        return QAbstractTableModel::headerData(section, o, role);
    if (section < titles_.size() && !titles_[section].isEmpty())
        return titles_[section];
    const int fi = fieldIndex(section);
    return fi >= 0 ? ds_->fields()[fi]->displayLabel() : QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int fi = fieldIndex(index.column());
    if (!readOnly_ && ds_ && !ds_->isReadOnly() && fi >= 0 && !ds_->fields()[fi]->readOnly()
        && !ds_->fields()[fi]->isServerKey())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !ds_)
        return false;
    const int fi = fieldIndex(index.column());
    if (fi < 0)
        return false;
    bool ok = false;
    guard([&] {
        ds_->moveTo(index.row());
        ds_->edit();
        ds_->fields()[fi]->setValue(value);
        ok = true;
    });
    return ok;
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && ds_ && ds_->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && ds_)
        guard([&] { ds_->fetchMore(); });
}

} // namespace platform
