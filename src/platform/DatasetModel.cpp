/*
 * Shows a dataset's fields and rows in a Qt view and keeps the current row of both the same. The
 * base model maps columns to fields, formats values and writes edits, while the derived one
 * supplies rows through rowOfCurrent, moveToRow and valueAt. A row chosen in the view reaches the
 * dataset through moveToRow, and the dataset's signals come back through showCurrentInView. Both
 * directions share the syncing_ counter, which keeps one from setting off the other.
 */
#include "platform/DatasetModel.h"

#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/FieldDelegate.h"
#include "platform/Format.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace platform {

// ---------------------------------------------------------------- FieldGridModel

FieldGridModel::FieldGridModel(Dataset *ds, QObject *parent) : QAbstractTableModel(parent), ds_(ds)
{
    if (ds)
        ds->addTypingGrid(this);
}

void FieldGridModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    columns_ = fieldNames;
    endResetModel();
}

void FieldGridModel::setTitles(const QStringList &titles)
{
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

// With no columns set, the column number is the field index itself, or -1 past the last field. A
// name the dataset does not find also gives -1, as does a destroyed dataset, whose ds_ turns null,
// so callers test the result before indexing fields().
int FieldGridModel::fieldIndex(int column) const
{
    if (!ds_)
        return -1;
    if (columns_.isEmpty())
        return column < ds_->fields().size() ? column : -1;
    const Field *f = ds_->findField(columns_.value(column));
    return f ? f->index() : -1;
}

int FieldGridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !ds_)
        return 0;
    return columns_.isEmpty() ? int(ds_->fields().size()) : int(columns_.size());
}

QVariant FieldGridModel::data(const QModelIndex &index, int role) const
{
    if (!ds_ || !index.isValid())
        return {};
    if (rowStyle) {
        // Asked first and for every role, so a valid answer replaces even the cell's text.
        const QVariant v = rowStyle(index.row(), index.column(), role);
        if (v.isValid())
            return v;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int fi = fieldIndex(index.column());
    if (fi < 0)
        return {};
    // A cell whose text its column refused shows that text until it is corrected or cancelled.
    if (ds_->hasRefusedText() && ds_->isEditing() && ds_->fields()[fi]->isRefused() && isCurrentRow(index.row()))
        return ds_->fields()[fi]->refusedText();
    return cellValue(ds_->fields()[fi], valueAt(index.row(), fi), role);
}

QVariant FieldGridModel::cellValue(const Field *f, const QVariant &v, int role)
{
    // Without this a null number in a formatted column would reach formatFloat as 0.
    if (!v.isValid() || v.isNull())
        return {};
    switch (f->type()) {
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        // Dates with a four-digit year, as elsewhere; a column shown as a date says so.
        return v.toDateTime().toString(f->displayFormat().isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm")
                                                                     : f->displayFormat());
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        const QString &fmt = role == Qt::EditRole ? f->editFormat() : f->displayFormat();
        if (!fmt.isEmpty())
            return formatFloat(fmt, v.toDouble());
        // Edited as text in a plain editor, read back as the field reads what the operator types.
        if (role == Qt::EditRole)
            return f->type() == FieldType::Float ? numberText(v.toDouble()) : QString::number(v.toLongLong());
        return v;
    }
    default:
        return v;
    }
}

QVariant FieldGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole || !ds_)
        return QAbstractTableModel::headerData(section, o, role);
    if (section < titles_.size() && !titles_[section].isEmpty())
        return titles_[section];
    const int fi = fieldIndex(section);
    return fi >= 0 ? ds_->fields()[fi]->displayLabel() : QVariant();
}

Qt::ItemFlags FieldGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int fi = fieldIndex(index.column());
    if (!readOnly_ && ds_ && !ds_->isReadOnly() && fi >= 0) {
        const Field *field = ds_->fields()[fi];
        const bool shownOnly = readOnlyColumns_.contains(field->name(), Qt::CaseInsensitive);
        if (!field->readOnly() && !field->isServerKey() && !shownOnly)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

int FieldGridModel::firstEditableColumn() const
{
    // createIndex works even with no rows, where index(0, c) would be invalid; whether a cell may
    // be edited depends on its column, not its row.
    for (int c = 0; c < columnCount(); ++c)
        if (flags(createIndex(0, c)) & Qt::ItemIsEditable)
            return c;
    return -1;
}

bool FieldGridModel::takesTyping() const
{
    return !readOnly_ && ds_ && !ds_->isReadOnly() && firstEditableColumn() >= 0;
}

bool FieldGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !ds_)
        return false;
    const int fi = fieldIndex(index.column());
    if (fi < 0)
        return false;
    bool ok = false;
    // The move comes first because the edit goes into the dataset's current row. ok turns true
    // last, so a refused move, or an exception that guard has caught, makes setData return false.
    guard([&] {
        if (!moveToRow(index.row()))
            return;
        ds_->edit();
        ds_->fields()[fi]->setValue(value);
        ok = true;
    });
    return ok;
}

void FieldGridModel::attachView(QTableView *view)
{
    // setModel must come first: it gives the view the selection model that linkView connects to.
    view->setModel(this);
    linkView(view, {[](const QModelIndex &i) { return i.row(); }, [view] { return view->currentIndex().row(); },
                    [this, view](int row, int column) { view->setCurrentIndex(index(row, column)); }});
}

void FieldGridModel::linkView(QAbstractItemView *view, ViewRows rows)
{
    view_ = view;
    viewRows_ = std::move(rows);
    // Cell editors as the columns allow, unless the form gave the grid editors of its own.
    if (view->itemDelegate() && view->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject)
        view->setItemDelegate(new FieldDelegate(this, view));
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        if (syncing_ || !cur.isValid())
            return;
        // Raised while the dataset moves, so that its currentChanged signal does not come back
        // through follow. moved stays false if moveToRow throws, which then counts as a refusal.
        ++syncing_;
        bool moved = false;
        guard([&] { moved = moveToRow(viewRows_.position(cur)); });
        --syncing_;
        showCurrentInView(false, false); // a refused move (a row that cannot be posted) puts the view back
        if (!moved) {
            // and selects the row again once the view has done selecting the refused one.
            QMetaObject::invokeMethod(this, [this] { showCurrentInView(true, false); }, Qt::QueuedConnection);
        }
    });
    // Rows added, deleted or read again reset a dataset's grid, which then has no current cell.
    auto follow = [this] {
        if (!syncing_)
            showCurrentInView(false, true);
    };
    connect(ds_, &Dataset::currentChanged, this, follow);
    connect(this, &QAbstractItemModel::modelReset, this, follow);
}

void FieldGridModel::holdingView(const std::function<void()> &f)
{
    // A counter, not a flag, so that calls may nest: following resumes when the outermost one
    // ends.
    ++syncing_;
    f();
    --syncing_;
}

bool FieldGridModel::isCurrentRow(int row) const
{
    // A windowed model places the current row once, then keeps it.
    try {
        // Reached from data(), which a view calls while painting, so a failed lookup becomes false
        // instead of a message or an exception there.
        return const_cast<FieldGridModel *>(this)->rowOfCurrent() == row;
    } catch (const std::exception &) {
        return false;
    }
}

void FieldGridModel::showCurrentInView(bool select, bool newRowFirstCell)
{
    if (!view_ || !view_->selectionModel() || !ds_)
        return;
    int row = -1;
    // After a failure row is still -1 and the view stays where it is.
    guard([&] { row = rowOfCurrent(); });
    if (row < 0 || (!select && viewRows_.currentPosition() == row))
        return;
    // Keeps the view's column; with no current cell that is -1, raised to 0. For a row being
    // inserted whose columns 0 and 1 are not editable but 2 is, the column becomes 2.
    int column = std::max(0, view_->currentIndex().column());
    if (newRowFirstCell && ds_->state() == DsState::Insert) {
        if (const int first = firstEditableColumn(); first >= 0)
            column = first;
    }
    // Changing the view's current row fires currentRowChanged, which would otherwise send the move
    // back to the dataset.
    ++syncing_;
    viewRows_.showCurrent(row, column);
    --syncing_;
}

// ---------------------------------------------------------------- DatasetModel

DatasetModel::DatasetModel(Dataset *ds, QObject *parent) : FieldGridModel(ds, parent)
{
    lastRowCount_ = rowCount();
    // Only a change of the rows themselves resets the grid: a reset would drop the view's current
    // cell and its open editor as soon as an edit starts.
    connect(ds, &Dataset::rowsReset, this, &DatasetModel::reset);
    connect(ds, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    auto currentRowChanged = [this] {
        const int row = ds_->currentIndex();
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    };
    connect(ds, &Dataset::fieldChanged, this, currentRowChanged);
    // If the view was last told of 10 rows, a count of 11 means a reset, while an unchanged 10
    // just refreshes the current row.
    connect(ds, &Dataset::stateChanged, this, [this, currentRowChanged] {
        // Opening or closing changes the rows as a whole.
        if (!ds_->isActive() || rowCount() != lastRowCount_)
            reset();
        else
            currentRowChanged();
    });
}

// The rows live in the dataset and have already changed, so nothing stands between begin and end.
// The end emits modelReset, through which a linked view gets its current row back.
void DatasetModel::reset()
{
    beginResetModel();
    endResetModel();
    lastRowCount_ = rowCount();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !ds_ || !ds_->isActive() ? 0 : ds_->loadedCount();
}

// A current index outside the loaded rows gives -1, for example index 5 with 5 rows.
int DatasetModel::rowOfCurrent()
{
    const int row = ds_ && ds_->isActive() ? ds_->currentIndex() : -1;
    return row < rowCount() ? row : -1;
}

// The answer is read from where the dataset ended up, so a move it did not make gives false even
// without an exception.
bool DatasetModel::moveToRow(int row)
{
    ds_->moveTo(row);
    return ds_->currentIndex() == row;
}

QVariant DatasetModel::valueAt(int row, int fi) const { return ds_->loadedValue(row, fi); }

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && ds_ && ds_->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    // Views call this while scrolling, so guard turns a failed read into a message instead of
    // letting the exception out into Qt.
    if (!parent.isValid() && ds_)
        guard([&] { ds_->fetchMore(); });
}

} // namespace platform
