// Dataset: editing, posting and the cache of updates.
#include "platform/Dataset.h"

#include "platform/Connection.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetUtil.h"
#include "platform/Errors.h"

#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace platform {

using namespace detail;

namespace {

// True when a row's values differ from those it was read with.
bool differsFromRead(const RowData &row)
{
    // Stops at the first differing column. values and orig must have the same length, since orig
    // is indexed by the same counter.
    for (int i = 0; i < row.values.size(); ++i)
        if (!sameValue(row.values[i], row.orig[i]))
            return true;
    return false;
}

// Null and empty text are both nothing typed.
bool sameEntry(const QVariant &a, const QVariant &b)
{
    // An invalid variant, a typed null and an empty string all count as blank, so a cell that went
    // from null to "" by passing through an editor is still untouched. A zero is not blank.
    auto blank = [](const QVariant &v) {
        return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    return (blank(a) && blank(b)) || sameValue(a, b);
}

} // namespace

// ---------------------------------------------------------------- editing

const QVariant &Dataset::currentValue(int index) const
{
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const QVariant null;
    // While editing, the buffer is the current row. The entry in rows_ keeps its earlier values
    // until post() copies the buffer over.
    if (isEditing())
        return buf_[index];
    if (cur_ < 0 || cur_ >= rows_.size())
        return null;
    return rows_[cur_]->values[index];
}

// Reads orig even during an edit. For a row being inserted these are the nulls that startInsert()
// put there.
const QVariant &Dataset::currentOldValue(int index) const
{
    static const QVariant null;
    if (cur_ < 0 || cur_ >= rows_.size())
        return null;
    return rows_[cur_]->orig[index];
}

void Dataset::setBufferValue(int index, const QVariant &v)
{
    // An accepted value ends an earlier refusal of the same column, even when it equals what the
    // buffer already holds.
    const bool wasRefused = refused_.remove(index) > 0;
    // The type is compared too, so an equal value of another type is still stored and announced.
    if (sameValue(buf_[index], v) && buf_[index].typeId() == v.typeId()) {
        if (wasRefused)
            emit fieldChanged(fields_[index]->name()); // the value shows again in place of the text
        return;
    }
    buf_[index] = v;
    bufModified_ = true;
    const QString name = fields_[index]->name();
    emit fieldChanged(name);
    // Details linked through this column follow at once, before the master row is posted. A detail
    // that was destroyed leaves a null pointer in the list and is skipped.
    for (const auto &d : details_)
        if (d && d->masterField_.compare(name, Qt::CaseInsensitive) == 0)
            d->masterMoved();
}

// Leaves buf_ alone, so currentValue() still gives the last accepted value while the refused text
// is kept beside it. The row counts as modified all the same.
void Dataset::holdRefused(int index, const QString &text, const QString &message)
{
    refused_[index] = Refused{text, message};
    bufModified_ = true;
    emit fieldChanged(fields_[index]->name());
}

// The pointer leads into refused_, so use it at once and do not keep it past the next change of
// that map.
const Dataset::Refused *Dataset::refusedAt(int index) const
{
    const auto it = refused_.constFind(index);
    return it == refused_.constEnd() ? nullptr : &*it;
}

void Dataset::checkRefused() const
{
    // The map is sorted by field index, so firstKey() and first() both name the leftmost refused
    // column.
    if (!refused_.isEmpty())
        throw FieldValueError(fields_[refused_.firstKey()]->name(), refused_.first().message);
}

QVariant Dataset::loadedValue(int row, int col) const
{
    if (row < 0 || row >= rows_.size() || col < 0 || col >= fields_.size())
        return {};
    // The row being edited shows its unposted values here, so a grid and the current field values
    // agree.
    if (row == cur_ && isEditing())
        return buf_[col];
    return rows_[row]->values[col];
}

RowStatus Dataset::loadedStatus(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row]->status : RowStatus::Unmodified;
}

void Dataset::edit()
{
    checkActive();
    if (isEditing())
        return;
    if (readOnly_)
        throw Error(QStringLiteral("%1: dataset di sola lettura").arg(objectName()));
    // There is no row to edit in an empty dataset, so the edit becomes an insertion.
    if (rows_.isEmpty() || cur_ < 0) {
        append();
        return;
    }
    // Runs before the buffer is filled and the state changes, so a hook that throws leaves the
    // dataset as it was.
    if (beforeEdit)
        beforeEdit(*this);
    buf_ = rows_[cur_]->values;
    bufModified_ = false;
    setState(DsState::Edit);
}

// Callers must have settled any open edit with checkBrowse() first, because the buffer is
// overwritten here. The new row enters rows_ at once, and its values stay in buf_ until post().
void Dataset::startInsert(int at)
{
    if (readOnly_)
        throw Error(QStringLiteral("%1: dataset di sola lettura").arg(objectName()));
    auto r = std::make_shared<RowData>();
    r->values.resize(fields_.size());
    r->orig = r->values;
    r->status = RowStatus::Inserted;
    // cancel() needs this to go back to the row that was current, so it is saved before cur_
    // moves.
    insertPrevCur_ = cur_;
    rows_.insert(at, r);
    cur_ = at;
    buf_ = r->values;
    bufModified_ = false;
    // The link to the master is written straight into the buffer, so bufModified_ stays false and
    // no fieldChanged is sent for it.
    if (hasMaster())
        if (Field *f = findField(detailField_))
            buf_[f->index()] = f->coerce(masterValue());
    bof_ = eof_ = false;
    setState(DsState::Insert);
    emit rowsReset();
    currentMoved();
    // The hook runs in the Insert state so that it can set field values. If it throws, cancel()
    // takes the half-made row out again before the error goes on.
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    // Taken after the hook, so its default values are part of the starting point that
    // isBlankNewRow() compares with.
    newRowStart_ = buf_;
}

void Dataset::addTypingGrid(FieldGridModel *model)
{
    if (!typingGrids_.contains(model))
        typingGrids_.append(model);
}

bool Dataset::dropsBlankNewRows() const
{
    for (const QPointer<FieldGridModel> &m : typingGrids_)
        if (m && m->takesTyping())
            return true;
    return false;
}

bool Dataset::isBlankNewRow() const
{
    // The size check guards the loop below, which indexes both vectors with one counter.
    if (state_ != DsState::Insert || !refused_.isEmpty() || newRowStart_.size() != buf_.size())
        return false;
    for (int i = 0; i < buf_.size(); ++i)
        if (!sameEntry(buf_[i], newRowStart_[i]))
            return false;
    return true;
}

void Dataset::insert()
{
    checkActive();
    checkBrowse();
    // cur_ is read after checkBrowse(), which may have changed it. With cur_ at 3 the new row
    // becomes row 3 and the old one row 4; with no current row it goes to 0.
    startInsert(cur_ < 0 ? 0 : cur_);
}

void Dataset::append()
{
    checkActive();
    checkBrowse();
    // When the loaded window stops short of the end, the last window is read first, so the new row
    // follows the real last row.
    if (windowed() && !eofLoaded_)
        load(Fetch{Fetch::FromEnd, {}, windowSize()});
    startInsert(rows_.size());
}

void Dataset::checkRequired() const
{
    for (Field *f : fields_) {
        // A server key is still empty at this point: applyRow() leaves it out of the INSERT and
        // reads it back afterwards.
        if (!f->required() || f->isServerKey())
            continue;
        const QVariant &v = buf_[f->index()];
        const bool empty = !v.isValid() || v.isNull() || (isText(f->type()) && v.toString().isEmpty());
        if (empty)
            throw FieldRequiredError(f->name(),
                                     QStringLiteral("Il campo '%1' deve avere un valore").arg(f->displayLabel()));
    }
}

// A check or hook that throws leaves the dataset in its edit state with the buffer intact, so the
// operator can correct the row and post again.
void Dataset::post()
{
    if (!isEditing())
        return;
    // Comes before the checks, so leaving an untouched new row raises no error about required
    // fields.
    if (isBlankNewRow() && dropsBlankNewRows()) {
        cancel();
        return;
    }
    checkRefused(); // the operator's text stays in the row, nothing of it is stored
    // Runs before beforePost, so a required field that only this hook fills is still reported as
    // empty.
    checkRequired();
    if (beforePost)
        beforePost(*this);
    const RowPtr row = rows_[cur_];
    if (!cached_) {
        // Written at once: a copy goes to the server, the row changes only when it succeeded.
        auto tmp = std::make_shared<RowData>();
        tmp->values = buf_;
        tmp->orig = row->orig;
        tmp->status = state_ == DsState::Insert ? RowStatus::Inserted : RowStatus::Modified;
        applyRow(tmp);
        // Taken from tmp and not from buf_, because applyRow() may have written the server's key
        // into tmp.
        row->values = tmp->values;
        // What was just stored becomes the old values that the next update compares with and
        // searches by.
        row->orig = tmp->values;
        row->status = RowStatus::Unmodified;
        countCache_ = -1;
    } else {
        row->values = buf_;
        // An inserted row keeps the Inserted status through later edits, so it still goes out as
        // one INSERT with its latest values.
        if (state_ == DsState::Insert) {
            if (!pending_.contains(row))
                pending_.append(row);
        } else if (row->status == RowStatus::Unmodified) {
            // An edit without net effect is not queued. A row already Modified stays queued even
            // when edited back: 5 posted as 7, then as 5 again, is still pending, but applyRow()
            // finds no changed column and sends nothing.
            if (differsFromRead(*row)) {
                row->status = RowStatus::Modified;
                pending_.append(row);
            }
        }
    }
    bufModified_ = false;
    setState(DsState::Browse);
    emit rowChanged(cur_);
    emit currentChanged();
    if (afterPost)
        afterPost(*this);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (state_ == DsState::Insert) {
        rows_.removeAt(cur_);
        // Clamped in case the saved position lies past the end. With 10 rows and row 4 current, a
        // cancelled insertion leaves 10 rows and row 4 current again; with no rows left the result
        // is -1.
        cur_ = std::min(insertPrevCur_, int(rows_.size()) - 1);
        if (cur_ < 0 && !rows_.isEmpty())
            cur_ = 0;
        bufModified_ = false;
        setState(DsState::Browse);
        emit rowsReset();
        currentMoved();
        return;
    }
    // Nothing needs restoring for an edit: the row in rows_ was never touched, and leaving the
    // Edit state makes it visible again.
    bufModified_ = false;
    setState(DsState::Browse);
    emit rowChanged(cur_);
    emit currentChanged();
}

void Dataset::deleteRecord()
{
    checkActive();
    if (state_ == DsState::Insert) {
        cancel();
        return;
    }
    if (state_ == DsState::Edit)
        cancel();
    if (rows_.isEmpty() || cur_ < 0)
        throw Error(QStringLiteral("%1: nessun record da eliminare").arg(objectName()));
    if (readOnly_)
        throw Error(QStringLiteral("%1: dataset di sola lettura").arg(objectName()));
    if (beforeDelete)
        beforeDelete(*this);
    const RowPtr row = rows_[cur_];
    if (!cached_) {
        // A copy carries the Deleted status, so when the server refuses, the loaded row is
        // unchanged and still in place.
        auto tmp = std::make_shared<RowData>(*row);
        tmp->status = RowStatus::Deleted;
        applyRow(tmp);
        countCache_ = -1;
    } else if (row->status == RowStatus::Inserted) {
        // A row that was only in the cache needs no DELETE. noteUndone() remembers it in case a
        // save of unknown outcome did store it.
        pending_.removeAll(row);
        noteUndone(row);
    } else {
        // The row leaves rows_ below but lives on in pending_ until the change is applied or
        // cancelled.
        row->status = RowStatus::Deleted;
        if (!pending_.contains(row))
            pending_.append(row);
    }
    takeOutRow(cur_);
    emit rowsReset();
    currentMoved();
}

// Sends no signals: callers emit rowsReset and call currentMoved() once they have finished their
// own changes.
void Dataset::takeOutRow(int at)
{
    const bool wasCurrent = at == cur_;
    const int ki = keyIndex();
    // The key is taken before the row goes, and from orig, since the server knows the row by the
    // key it was read with.
    const QVariant key = ki >= 0 ? rows_[at]->orig[ki] : QVariant();
    rows_.removeAt(at);
    if (at < cur_)
        --cur_;
    if (wasCurrent && windowed() && key.isValid() && !key.isNull()) {
        // With 10 rows loaded and the last one removed, cur_ is 9 and the size 9, so the next row
        // must come from the server. If nothing follows that key, the window at the end is loaded
        // instead.
        if (cur_ >= rows_.size() && !eofLoaded_) {
            load(Fetch{Fetch::AtOrAfter, key, windowSize()}); // the next row is on the server
            if (rows_.isEmpty())
                load(Fetch{Fetch::FromEnd, {}, windowSize()});
        } else if (rows_.isEmpty() && !bofLoaded_) {
            load(Fetch{Fetch::FromEnd, {}, windowSize()}); // the window held that row only
        }
    }
    // The row removed was the last of all, so the one before becomes current; on an empty list
    // this gives -1.
    if (cur_ >= rows_.size())
        cur_ = rows_.size() - 1;
    eof_ = rows_.isEmpty();
}

// ---------------------------------------------------------------- cached updates

void Dataset::applyUpdates()
{
    // The cache and the row statuses stay as they are after success too. The caller follows with
    // commitUpdates() once its transaction is stored, or undoApply() when it is not.
    checkActive();
    // Posts an open edit first, so that it is among the changes written.
    checkBrowse();
    applyUndo_.clear();
    conflictRow_.reset();
    RowPtr at;
    try {
        for (const RowPtr &row : pending_) {
            at = row;
            // Saved before the write, because applyRow() may put a server key into the row's
            // values.
            applyUndo_.append({row, row->values});
            applyRow(row);
        }
    } catch (const RecordChangedError &) {
        // Remembered for dropRefusedChange(), which acts on this row after the caller has rolled
        // back.
        conflictRow_ = at;
        undoApply();
        throw;
    } catch (...) {
        undoApply();
        throw;
    }
    countCache_ = -1;
}

// Only values are restored, since an apply changes neither orig nor status. With an empty list, as
// after commitUpdates(), it does nothing.
void Dataset::undoApply()
{
    for (auto &[row, values] : applyUndo_)
        row->values = values;
    applyUndo_.clear();
}

void Dataset::commitUpdates()
{
    for (const RowPtr &row : pending_) {
        // Deleted rows have already left rows_, so clearing the cache below is all they need.
        if (row->status == RowStatus::Deleted)
            continue;
        row->orig = row->values;
        row->status = RowStatus::Unmodified;
    }
    pending_.clear();
    applyUndo_.clear();
    emit rowsReset();
    emit currentChanged();
}

QList<AppliedRow> Dataset::appliedRows() const
{
    QList<AppliedRow> rows;
    // Values and status are copied beside the pointer, because the operator may go on changing the
    // row itself before the outcome is known.
    for (const RowPtr &row : pending_)
        rows.append({row, row->values, row->status});
    return rows;
}

void Dataset::holdUnsettled()
{
    // The lists share the row objects, so later checks recognise a row by its pointer and not by
    // its key.
    unsettled_ = pending_;
    undone_.clear();
}

void Dataset::dropUnsettled()
{
    unsettled_.clear();
    undone_.clear();
}

void Dataset::noteUndone(const RowPtr &row)
{
    if (unsettled_.contains(row) && !undone_.contains(row))
        undone_.append(row);
}

void Dataset::confirmApplied(const QList<AppliedRow> &applied)
{
    QVector<int> keys;
    for (const QString &k : keyFields())
        if (const Field *f = findField(k))
            keys << f->index();
    // Where the rows hold the row with the key of `values` (read again since), -1 when nowhere.
    auto shownAt = [this, &keys](const QVector<QVariant> &values) {
        // A null key matches no row, and without key fields the loop does not run, so the answer
        // is -1.
        for (int i = 0; i < rows_.size() && !keys.isEmpty(); ++i) {
            bool same = true;
            for (int k : keys)
                same = same && !values[k].isNull() && sameValue(rows_[i]->values[k], values[k]);
            if (same)
                return i;
        }
        return -1;
    };
    for (const AppliedRow &a : applied) {
        const RowPtr &row = a.row;
        if (!pending_.contains(row)) {
            // Removed or cancelled by the operator since the lost save, yet stored: the server is
            // brought back to what the rows show (unless they were read again since).
            if (!undone_.contains(row))
                continue; // confirmed already
            if (a.status == RowStatus::Inserted && !rows_.contains(row)) {
                // Read again since (a window of a large table): it leaves the rows, unless the
                // operator has been changing it since.
                const int at = shownAt(a.values);
                // Changes made since the rows were read again take precedence: the stored row
                // stays, and no deletion is queued.
                if (at >= 0 && (rows_[at]->status != RowStatus::Unmodified || (isEditing() && at == cur_)))
                    continue;
                if (at >= 0) {
                    rows_.removeAt(at);
                    // Keeps the current row where it was: with row 2 removed, current row 5
                    // becomes 4. If row 2 was itself current and the last, row 1 takes over.
                    if (cur_ > at || cur_ >= rows_.size())
                        --cur_;
                    eof_ = rows_.isEmpty();
                }
                auto gone = std::make_shared<RowData>();
                gone->values = gone->orig = a.values;
                gone->status = RowStatus::Deleted;
                gone->byKey = true; // the server may have filled columns this row left empty
                pending_.append(gone);
            } else if (a.status == RowStatus::Modified && rows_.contains(row) && row->status == RowStatus::Unmodified) {
                // The stored values become the old ones. A column read as 5, saved as 7 and
                // cancelled back to 5 now has orig 7 and value 5, so the next apply writes 5 back.
                row->orig = a.values;
                if (differsFromRead(*row)) {
                    row->status = RowStatus::Modified;
                    pending_.append(row);
                }
            }
            continue;
        }
        if (a.status == RowStatus::Deleted) {
            pending_.removeAll(row);
            continue;
        }
        const bool editingIt = isEditing() && cur_ >= 0 && cur_ < rows_.size() && rows_[cur_] == row;
        for (Field *f : fields_) {
            const QVariant &key = a.values[f->index()];
            if (!f->isServerKey() || !key.isValid() || key.isNull())
                continue;
            row->values[f->index()] = key;
            // The open buffer needs the key as well, otherwise the next post() would overwrite it
            // in the row with an empty one.
            if (editingIt)
                buf_[f->index()] = key;
        }
        // A row stored as "A" with key 12 and posted since as "B" now differs from orig only in
        // that text. It turns from Inserted to Modified and goes out as an UPDATE instead of a
        // second INSERT.
        row->orig = a.values;
        const bool same = !differsFromRead(*row);
        row->status = same ? RowStatus::Unmodified : RowStatus::Modified;
        if (same)
            pending_.removeAll(row);
    }
    dropUnsettled();
    countCache_ = -1;
    emit rowsReset();
    emit currentChanged();
}

bool Dataset::existsOnServer(const RowPtr &row) const
{
    const QString table = updateTableName();
    QStringList where;
    QVariantList values;
    for (const QString &k : keyFields()) {
        const Field *f = findField(k);
        const QVariant &v = f ? row->orig[f->index()] : QVariant();
        if (!f || !v.isValid() || v.isNull())
            return true; // cannot tell: counts as changed, not gone
        where << quoteIdentifier(f->name()) + QStringLiteral(" = ?");
        values << v;
    }
    // Without a table or key columns there is nothing to ask the server, and the row counts as
    // still there.
    if (table.isEmpty() || where.isEmpty())
        return true;
    QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                           .arg(quoteIdentifier(table), where.join(QStringLiteral(" AND "))),
                       values);
    return q.next() && q.value(0).toInt() > 0;
}

RefusedChange Dataset::dropRefusedChange()
{
    // Taking the pointer out means that a second call finds nothing and returns a change with a
    // null dataset.
    const RowPtr row = std::exchange(conflictRow_, RowPtr());
    if (!row || !pending_.contains(row))
        return {};
    RefusedChange c;
    c.dataset = this;
    c.deletion = row->status == RowStatus::Deleted;
    // Copied before the row is reset, along with the deletion flag, which the status set below
    // would lose.
    c.values = row->orig;
    c.goneElsewhere = !existsOnServer(row);
    // The operator's own last act: a deletion refused now brings its row back as the current one.
    const bool latest = pending_.last() == row;
    pending_.removeAll(row);
    row->values = row->orig;
    row->status = RowStatus::Unmodified;
    if (c.goneElsewhere && !c.deletion) {
        // The operator stays on their row; when that is the row gone, the next takes its place.
        if (const int at = rows_.indexOf(row); at >= 0)
            takeOutRow(at);
    } else if (!c.goneElsewhere && c.deletion && !isEditing()) {
        // The row is still there: back where the deletion took it from, current again when the
        // deletion was the operator's last act; otherwise the operator stays where they are.
        cur_ = std::clamp(cur_, 0, int(rows_.size()));
        // After the clamp, an empty list (cur_ -1) inserts at 0. The restored row is then at cur_,
        // and the step below moves on to the row the operator was on, unless it is the only one.
        rows_.insert(cur_, row);
        if (!latest && rows_.size() > 1)
            ++cur_;
        bof_ = eof_ = false;
    }
    countCache_ = -1;
    emit rowsReset();
    currentMoved();
    return c;
}

void Dataset::cancelUpdates()
{
    if (!isActive())
        return;
    // Ends an open edit first, so no buffer remains over a row that is about to be reset or
    // removed.
    if (isEditing())
        cancel();
    bool hadDeleted = false;
    for (const RowPtr &row : pending_) {
        // Must come before the switch: a save of unknown outcome may have stored this change, and
        // confirmApplied() then has to reverse it.
        noteUndone(row);
        switch (row->status) {
        case RowStatus::Modified:
            row->values = row->orig;
            row->status = RowStatus::Unmodified;
            break;
        case RowStatus::Inserted:
            rows_.removeAll(row);
            break;
        case RowStatus::Deleted:
            row->values = row->orig;
            row->status = RowStatus::Unmodified;
            // The place the row had is not recorded. A dataset that fetches on open reads its rows
            // again below to get the order right; another one gets the row at its end.
            hadDeleted = true;
            if (!fetchOnOpen())
                rows_.append(row);
            break;
        default:
            break;
        }
    }
    pending_.clear();
    applyUndo_.clear();
    if (hadDeleted && fetchOnOpen()) {
        refresh();
        return;
    }
    if (cur_ >= rows_.size())
        cur_ = rows_.size() - 1;
    if (cur_ < 0 && !rows_.isEmpty())
        cur_ = 0;
    eof_ = rows_.isEmpty();
    emit rowsReset();
    currentMoved();
}

// Writes one row according to its status. It returns normally when the server took the change or
// there was nothing to write, and throws otherwise.
void Dataset::applyRow(const RowPtr &row)
{
    const QString table = updateTableName();
    if (table.isEmpty())
        throw Error(QStringLiteral("%1: dataset non modificabile").arg(objectName()));
    const QString t = quoteIdentifier(table);
    if (row->status == RowStatus::Inserted) {
        QStringList cols, marks;
        QVariantList vals;
        for (Field *f : fields_) {
            const QVariant &v = row->values[f->index()];
            // Null columns are left out of the statement, so the server applies its own defaults
            // to them.
            if (f->isServerKey() || !v.isValid() || v.isNull())
                continue;
            cols << quoteIdentifier(f->name());
            marks << QStringLiteral("?");
            vals << v;
        }
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(t)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(u','), marks.join(u','));
        QSqlQuery q = exec(sql, vals);
        for (Field *f : fields_)
            if (f->isServerKey()) {
                const QVariant id = q.lastInsertId();
                // The key goes into values only; callers decide when it becomes part of orig.
                if (id.isValid())
                    row->values[f->index()] = id.toInt();
            }
        return;
    }

    QVector<int> changed;
    for (int i = 0; i < fields_.size(); ++i)
        if (!sameValue(row->values[i], row->orig[i]))
            changed << i;
    // No statement is sent, so a row without real changes cannot fail as changed by someone else
    // either.
    if (row->status == RowStatus::Modified && changed.isEmpty())
        return;

    // Where the row is found: by key, by key and the old values of what changed, or by everything.
    QStringList where;
    QVariantList whereVals;
    UpdateMode mode = updateMode_;
    QVector<int> keys;
    for (const QString &k : keyFields())
        if (Field *f = findField(k))
            keys << f->index();
    // Without key columns every mode falls back to comparing the old values, or the statement
    // would have no condition.
    if (keys.isEmpty())
        mode = UpdateMode::WhereAll;
    else if (row->byKey)
        mode = UpdateMode::WhereKey;
    // In SQL "= NULL" matches no row, so a null old value becomes IS NULL and binds nothing. The
    // remaining values are collected in the order of their placeholders.
    auto addCond = [&](int i) {
        const QVariant &old = row->orig[i];
        if (boundAsNull(old)) {
            where << quoteIdentifier(fields_[i]->name()) + QStringLiteral(" IS NULL");
        } else {
            where << quoteIdentifier(fields_[i]->name()) + QStringLiteral(" = ?");
            whereVals << old;
        }
    };
    if (mode == UpdateMode::WhereAll) {
        for (Field *f : fields_)
            if (f->type() != FieldType::Blob && f->type() != FieldType::Memo)
                addCond(f->index());
    } else {
        // addCond() uses the old key, so a row whose key was itself changed is still found.
        for (int k : keys)
            addCond(k);
        // With key 12 and a quantity going from 5 to 7, the UPDATE binds 7, 12, 5 and finds no row
        // if the quantity on the server is no longer 5.
        if (mode == UpdateMode::WhereChanged && row->status == RowStatus::Modified)
            for (int i : changed)
                if (!keys.contains(i))
                    addCond(i);
    }

    QString sql;
    QVariantList vals;
    if (row->status == RowStatus::Modified) {
        QStringList sets;
        for (int i : changed) {
            sets << quoteIdentifier(fields_[i]->name()) + QStringLiteral(" = ?");
            vals << row->values[i];
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t, sets.join(u','), where.join(QStringLiteral(" AND ")));
    } else {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(t, where.join(QStringLiteral(" AND ")));
    }
    // Identical rows cannot be told apart without a key, so just one of them is changed or
    // deleted.
    if (mode == UpdateMode::WhereAll)
        sql += QStringLiteral(" LIMIT 1");
    // The SET placeholders come before those of WHERE, so their values must come first.
    vals += whereVals;
    QSqlQuery q = exec(sql, vals);
    // Qt reports -1 when the number of rows cannot be determined, and that counts as a refusal
    // too.
    if (q.numRowsAffected() < 1)
        throw RecordChangedError(QStringLiteral("Impossibile applicare la modifica: il record è stato modificato "
                                                "o eliminato da un altro utente."),
                                 objectName());
}

} // namespace platform
