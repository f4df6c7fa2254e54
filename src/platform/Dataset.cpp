/*
 * Keeps a list of rows read from the database, with a cursor, a browse or edit state, and pending
 * changes that are laid over whatever the server returns. Full reads go through loadRows(), which
 * merges those changes, places the cursor and signals the reset; fetchForward() and
 * fetchBackward() extend a windowed list along its key instead. Cursor moves post a running edit
 * first and end in currentMoved(), which reloads the detail datasets attached by setMaster(). The
 * dataset must be open before it is moved, searched or refreshed, otherwise checkActive() throws.
 */
#include "platform/Dataset.h"

#include "platform/Connection.h"
#include "platform/DatasetUtil.h"
#include "platform/Errors.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace platform {

using namespace detail;

namespace {
// Tells whether a statement may be sent twice. It must begin with SELECT once trimmed and hold
// neither FOR UPDATE nor an @ anywhere, even inside a string literal. A wrong "no" only costs the
// retry, so a SELECT containing a mail address is simply run once.
bool isReadStatement(const QString &sql)
{
    const QString t = sql.trimmed();
    return t.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive)
           && !t.contains(QStringLiteral("FOR UPDATE"), Qt::CaseInsensitive)
           && !t.contains(u'@'); // session variables live and die with their link
}
} // namespace

Dataset::Dataset(Connection *conn, const QString &name, QObject *parent) : QObject(parent), conn_(conn)
{
    setObjectName(name);
}

Dataset::~Dataset() { qDeleteAll(fields_); }

void Dataset::setFieldDefs(const QList<FieldDef> &defs)
{
    // Keep formats and labels the program set on fields of the same name across a re-open.
    QList<Field *> old = fields_;
    fields_.clear();
    for (int i = 0; i < defs.size(); ++i) {
        auto *f = new Field(this, i, defs[i]);
        for (Field *o : old) {
            if (o->name().compare(f->name(), Qt::CaseInsensitive) == 0) {
                f->setDisplayFormat(o->displayFormat());
                f->setEditFormat(o->editFormat());
                f->setReadOnly(o->readOnly());
                // An empty old label is not copied, so it cannot wipe a label that comes with the
                // new definition.
                if (!o->def().displayLabel.isEmpty())
                    f->setDisplayLabel(o->def().displayLabel);
            }
        }
        fields_.append(f);
    }
    // Deleted only after the loop, which still reads the old fields. Field pointers obtained
    // before this call are invalid from here on.
    qDeleteAll(old);
}

Field *Dataset::findField(const QString &name) const
{
    for (Field *f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// For names that must exist: it throws where findField() returns null, so callers such as locate()
// use the result unchecked.
Field *Dataset::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return f;
    throw Error(QStringLiteral("%1: campo '%2' non trovato").arg(objectName(), name));
}

// Names set explicitly win; otherwise the fields marked as server keys are taken, in field order.
// The list may be empty.
QStringList Dataset::keyFields() const
{
    if (!keyFields_.isEmpty())
        return keyFields_;
    QStringList k;
    for (Field *f : fields_)
        if (f->isServerKey())
            k << f->name();
    return k;
}

// Gives -1 for no key, a key of several fields, or a name that is not among the fields. Callers
// then skip finding the row again, and mergePending() matches no modified or deleted rows. The
// window fetches use the index unchecked, so a windowed dataset depends on a key of one field.
int Dataset::keyIndex() const
{
    const QStringList k = keyFields();
    if (k.size() != 1)
        return -1;
    Field *f = findField(k.first());
    return f ? f->index() : -1;
}

// Leaves the old master's list before joining the new one, so that a former master no longer
// reloads this dataset. A null master just detaches. Nothing is read here.
void Dataset::setMaster(Dataset *master, const QString &masterField, const QString &detailField)
{
    if (master_)
        master_->details_.removeAll(this);
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    if (master_)
        master_->details_.append(this);
}

QVariant Dataset::masterValue() const
{
    if (!master_ || !master_->isActive())
        return {};
    Field *f = master_->findField(masterField_);
    return f ? f->value() : QVariant();
}

void Dataset::currentMoved()
{
    emit currentChanged();
    for (const auto &d : details_)
        if (d)
            d->masterMoved();
}

// A closed detail ignores the move. In an open one load() ends in currentMoved(), so the reload
// travels on to the details of this detail.
void Dataset::masterMoved()
{
    if (!isActive())
        return;
    checkBrowse();
    load(Fetch{});
}

// Returns a query that has already run, or throws; callers need no error check. The result is
// forward only, so its rows can be read once and in order.
QSqlQuery Dataset::exec(const QString &sql, const QVariantList &values) const
{
    if (!conn_)
        throw DbError(QStringLiteral("%1: nessuna connessione al database").arg(objectName()));
    // A read that meets a link found dead at once (the server was restarted while the program
    // waited) is run once more on a new link: it changes nothing, so running it again is safe.
    const bool mayRetry = !conn_->inTransaction() && isReadStatement(sql);
    for (int attempt = 0;; ++attempt) {
        QElapsedTimer started;
        started.start();
        // Asked for again on each pass: once noteFailure() has marked the link as lost, db()
        // reconnects and the second pass runs on the new link.
        QSqlQuery q(conn_->db());
        q.setForwardOnly(true);
        bool ok;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, values[i]);
                ok = q.exec();
            }
        }
        if (ok)
            return q;
        const QSqlError e = q.lastError();
        // The one-second limit separates a link that was already dead from a server that does not
        // answer: a read that ran into the default timeout of 5 seconds is not repeated, which
        // would double the wait. noteFailure() stands last because it changes the connection's
        // state and is wanted here only when a retry is possible.
        if (attempt == 0 && mayRetry && started.elapsed() < 1000 && conn_->noteFailure(e))
            continue;
        conn_->throwFailure(e);
    }
}

namespace {
// A value read from the server as the column's type keeps it (null stays null).
QVariant asFieldType(FieldType type, const QVariant &v)
{
    // An invalid variant stands for null in each column type, so a null number does not turn into
    // 0 or a null text into an empty string.
    if (v.isNull())
        return {};
    switch (type) {
    case FieldType::FixedChar: {
        // Only the padding at the end goes: "AB  " becomes "AB", while leading spaces stay.
        QString s = v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    }
    case FieldType::String:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Integer:
    case FieldType::SmallInt:
        return v.toInt();
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Date:
        return v.toDate();
    case FieldType::DateTime:
        return v.toDateTime();
    case FieldType::Blob:
        return v.toByteArray();
    }
    return {};
}
} // namespace

// Columns are matched to fields by position, not by name, so the SELECT list must follow the order
// of the field definitions.
QList<RowPtr> Dataset::readRows(QSqlQuery &q) const
{
    QList<RowPtr> out;
    const int n = fields_.size();
    while (q.next()) {
        auto r = std::make_shared<RowData>();
        r->values.resize(n);
        for (int i = 0; i < n; ++i)
            r->values[i] = asFieldType(fields_[i]->type(), q.value(i));
        // orig keeps the values as the server gave them. Its key still identifies the row on the
        // server after the key in values has been edited.
        r->orig = r->values;
        out.append(r);
    }
    return out;
}

// Missing values at the end stay null and surplus ones are ignored: with five fields and three
// values the last two are null.
RowPtr Dataset::makeRow(const QVector<QVariant> &values) const
{
    auto r = std::make_shared<RowData>();
    const int n = fields_.size();
    r->values.resize(n);
    for (int i = 0; i < n && i < values.size(); ++i)
        r->values[i] = asFieldType(fields_[i]->type(), values[i]);
    r->orig = r->values;
    return r;
}

void Dataset::setState(DsState s)
{
    if (state_ == s)
        return;
    state_ = s;
    refused_.clear(); // a new edit buffer, or none
    emit stateChanged();
}

void Dataset::checkActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("%1: operazione non consentita su un dataset chiuso").arg(objectName()));
}

// Run before the cursor moves or rows are read again, so that a running edit is posted and not
// dropped. An exception from post() stops the caller before it has moved.
void Dataset::checkBrowse()
{
    if (isEditing())
        post();
}

void Dataset::open()
{
    if (isActive())
        return;
    prepareOpen();
    rows_.clear();
    cur_ = -1;
    countCache_ = -1;
    state_ = DsState::Browse; // fetch needs an active dataset for master values
    try {
        if (!fetchOnOpen()) {
            // Both ends count as loaded, so that moving through the empty list does not ask the
            // server for rows.
            bofLoaded_ = eofLoaded_ = true;
            bof_ = eof_ = true;
            emit rowsReset();
        } else if (windowed()) {
            load(Fetch{Fetch::FromStart, {}, windowSize()});
        } else {
            load(Fetch{});
        }
    } catch (...) {
        // A failed first read leaves the dataset closed and empty. The state is set directly, so
        // no stateChanged is emitted for an opening that did not happen.
        state_ = DsState::Inactive;
        rows_.clear();
        throw;
    }
    // state_ is already Browse for the fetch, and setState() ignores an unchanged state. Going
    // back to Inactive first makes it emit the signal.
    state_ = DsState::Inactive;
    setState(DsState::Browse);
    emit currentChanged();
}

void Dataset::close()
{
    if (!isActive())
        return;
    // Called while the rows, the edit buffer and the state are still in place. Afterwards changes
    // not yet applied are discarded together with the rows.
    if (beforeClose)
        beforeClose(*this);
    rows_.clear();
    pending_.clear();
    applyUndo_.clear();
    dropUnsettled(); // read again when opened: what the server holds is what shows
    buf_.clear();
    bufModified_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    setState(DsState::Inactive);
    emit rowsReset();
    emit currentChanged();
}

// Reads the rows again and tries to stay on the same key. If the current row 20 of 10, 20, 30 was
// deleted elsewhere, a window starts at the next key, 30, while a list read whole falls back to
// its first row, 10.
void Dataset::refresh()
{
    checkActive();
    checkBrowse();
    countCache_ = -1;
    QVariant key;
    const int ki = keyIndex();
    if (ki >= 0 && cur_ >= 0)
        key = rows_[cur_]->values[ki];
    if (windowed() && key.isValid()) {
        load(Fetch{Fetch::AtOrAfter, key, windowSize()});
    } else if (windowed()) {
        load(Fetch{Fetch::FromStart, {}, windowSize()});
    } else {
        load(Fetch{});
        if (ki >= 0 && key.isValid()) {
            for (int i = 0; i < rows_.size(); ++i) {
                if (sameValue(rows_[i]->values[ki], key)) {
                    cur_ = i;
                    break;
                }
            }
            emit currentChanged();
        }
    }
}

void Dataset::replaceRows(QList<RowPtr> rows)
{
    // The new rows are not merged with pending changes, which is why the call is refused while
    // there are any, or while an edit is running.
    checkActive();
    if (windowed() || isEditing() || !pending_.isEmpty())
        throw Error(QStringLiteral("%1: righe sostituibili solo in un elenco letto per intero e senza modifiche")
                        .arg(objectName()));
    countCache_ = -1;
    QVariant key;
    const int ki = keyIndex();
    if (ki >= 0 && cur_ >= 0)
        key = rows_[cur_]->values[ki];
    rows_ = std::move(rows);
    bofLoaded_ = eofLoaded_ = true;
    cur_ = rows_.isEmpty() ? -1 : 0;
    for (int i = 0; ki >= 0 && key.isValid() && i < rows_.size(); ++i)
        if (sameValue(rows_[i]->values[ki], key)) {
            cur_ = i;
            break;
        }
    bof_ = true;
    eof_ = rows_.isEmpty();
    emit rowsReset();
    currentMoved();
}

// Lays the pending changes over rows just fetched. Matching uses the key in orig, so a row whose
// key was changed here from 5 to 7 still replaces the server's row 5. The pending row object
// itself goes into the list, so rows and pending_ share it.
void Dataset::mergePending(QList<RowPtr> &rows, bool includeInserted) const
{
    if (pending_.isEmpty())
        return;
    const int ki = keyIndex();
    if (ki >= 0) {
        // Backwards, so that removeAt() does not shift rows still to be visited.
        for (int i = rows.size() - 1; i >= 0; --i) {
            for (const RowPtr &p : pending_) {
                if (p->status == RowStatus::Inserted || !sameValue(p->orig[ki], rows[i]->values[ki]))
                    continue;
                if (p->status == RowStatus::Deleted)
                    rows.removeAt(i);
                else
                    rows[i] = p;
                break;
            }
        }
    }
    // Inserted rows have no place in the server's order. They follow its last row, and so are
    // added only when the caller knows that the end is loaded.
    if (!includeInserted)
        return;
    const Field *df = hasMaster() ? findField(detailField_) : nullptr;
    const QVariant mv = df ? masterValue() : QVariant();
    for (const RowPtr &p : pending_) {
        if (p->status != RowStatus::Inserted)
            continue;
        // A detail shows only the new rows of the current master; those of other masters wait in
        // pending_ until their master is current again.
        if (df && !sameValue(p->values[df->index()], mv))
            continue;
        rows.append(p);
    }
}

void Dataset::load(const Fetch &f) { loadRows(f, fetch(f)); }

void Dataset::loadRows(const Fetch &f, QList<RowPtr> got)
{
    // Counted before the merge, because the test for the end compares what the server returned
    // with the limit: 50 rows for a limit of 50 leave the end open, 49 show it was reached.
    // Pending deletions would otherwise make a full window look short.
    const int n = got.size();
    switch (f.kind) {
    case Fetch::All:
        bofLoaded_ = eofLoaded_ = true;
        break;
    case Fetch::FromStart:
        bofLoaded_ = true;
        eofLoaded_ = n < f.limit;
        break;
    case Fetch::FromEnd:
        eofLoaded_ = true;
        bofLoaded_ = n < f.limit;
        break;
    case Fetch::AtOrAfter:
        // Whether rows precede the key is not known, so the start counts as not loaded until
        // fetchBackward() has looked.
        bofLoaded_ = false;
        eofLoaded_ = n < f.limit;
        break;
    default:
        break;
    }
    mergePending(got, eofLoaded_);
    rows_ = got;
    if (f.kind == Fetch::FromEnd) {
        cur_ = rows_.size() - 1;
    } else {
        cur_ = rows_.isEmpty() ? -1 : 0;
    }
    bof_ = true;
    eof_ = rows_.isEmpty();
    emit rowsReset();
    currentMoved();
}

bool Dataset::fetchForward()
{
    if (eofLoaded_ || !windowed())
        return false;
    const int ki = keyIndex();
    // Rows inserted here and not yet applied sit after the server's rows.
    int at = rows_.size();
    while (at > 0 && rows_[at - 1]->status == RowStatus::Inserted)
        --at;
    // The server orders by the stored key, hence orig and not values. With no server row loaded
    // there is nothing to continue from, and reading begins at the start.
    QVariant lastKey = at > 0 ? rows_[at - 1]->orig[ki] : QVariant();
    QList<RowPtr> got = lastKey.isValid() ? fetch(Fetch{Fetch::After, lastKey, windowSize()})
                                          : fetch(Fetch{Fetch::FromStart, {}, windowSize()});
    eofLoaded_ = got.size() < windowSize();
    mergePending(got, false);
    for (int i = 0; i < got.size(); ++i)
        rows_.insert(at + i, got[i]);
    // The end has just been reached, so the inserted rows held back until now are added. Those
    // already in the list are recognised by pointer and skipped.
    if (eofLoaded_) {
        QList<RowPtr> ins;
        mergePending(ins, true);
        for (const RowPtr &p : ins)
            if (!rows_.contains(p))
                rows_.append(p);
    }
    trimWindow(true);
    emit rowsReset();
    return !got.isEmpty();
}

bool Dataset::fetchBackward()
{
    if (bofLoaded_ || !windowed())
        return false;
    const int ki = keyIndex();
    QVariant firstKey;
    for (const RowPtr &r : rows_)
        if (r->status != RowStatus::Inserted) {
            firstKey = r->orig[ki];
            break;
        }
    QList<RowPtr> got = firstKey.isValid() ? fetch(Fetch{Fetch::Before, firstKey, windowSize()})
                                           : fetch(Fetch{Fetch::FromEnd, {}, windowSize()});
    bofLoaded_ = got.size() < windowSize();
    mergePending(got, false);
    for (int i = 0; i < got.size(); ++i)
        rows_.insert(i, got[i]);
    // The new rows went in front, so the index moves by their number to stay on the same row: with
    // 50 rows fetched, 0 becomes 50 and prior() then steps to 49.
    cur_ += got.size();
    trimWindow(false);
    emit rowsReset();
    return !got.isEmpty();
}

// Holds the list to four windows, but to no less than 200 rows, without dropping the current one.
// With a window of 100 and 450 loaded rows the excess is 50; trimming the front with cur_ at 30
// removes only 30, and trimming the back with cur_ at 430 removes only the 19 rows after it.
void Dataset::trimWindow(bool dropFront)
{
    const int maxRows = std::max(4 * windowSize(), 200);
    const int excess = rows_.size() - maxRows;
    if (excess <= 0)
        return;
    if (dropFront) {
        const int k = std::min(excess, cur_);
        if (k <= 0)
            return;
        rows_.erase(rows_.begin(), rows_.begin() + k);
        cur_ -= k;
        // The dropped rows still exist on the server, so this end is open again and
        // fetchBackward() can bring them back.
        bofLoaded_ = false;
    } else {
        const int k = std::min<int>(excess, int(rows_.size()) - 1 - cur_);
        if (k <= 0)
            return;
        rows_.erase(rows_.end() - k, rows_.end());
        // Likewise for the back. Inserted rows cut off here are still in pending_ and return when
        // fetchForward() reaches the end.
        eofLoaded_ = false;
    }
}

// Goes to the server only when the window does not hold the first row; otherwise moving the index
// is enough. last() does the same at the other end.
void Dataset::first()
{
    checkActive();
    checkBrowse();
    if (!bofLoaded_) {
        load(Fetch{Fetch::FromStart, {}, windowSize()});
        return;
    }
    cur_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    currentMoved();
}

void Dataset::last()
{
    checkActive();
    checkBrowse();
    if (!eofLoaded_) {
        load(Fetch{Fetch::FromEnd, {}, windowSize()});
        eof_ = true;
        bof_ = rows_.isEmpty();
        return;
    }
    cur_ = rows_.size() - 1;
    eof_ = true;
    bof_ = rows_.isEmpty();
    currentMoved();
}

void Dataset::next()
{
    checkActive();
    checkBrowse();
    // fetchForward() may trim the front and lower cur_ to match, so the increment is right in
    // either case. With no further row the cursor stays on the last one and only eof_ is raised,
    // which ends a loop that runs until the end.
    if (cur_ + 1 < rows_.size() || fetchForward()) {
        ++cur_;
        bof_ = false;
        eof_ = false;
        currentMoved();
    } else {
        eof_ = true;
    }
}

void Dataset::prior()
{
    checkActive();
    checkBrowse();
    // cur_ is tested again for a window that was empty: from -1 a single fetched row brings it to
    // 0, which has no row before it.
    if (cur_ > 0 || (fetchBackward() && cur_ > 0)) {
        --cur_;
        bof_ = false;
        eof_ = false;
        currentMoved();
    } else {
        bof_ = true;
    }
}

void Dataset::moveTo(int row)
{
    checkActive();
    // Tested before checkBrowse(), so that choosing the row already current does not post its
    // edit.
    if (row < 0 || row >= rows_.size() || row == cur_)
        return;
    // Posting may drop a blank new row before the target: the target is found again after it.
    const RowPtr target = rows_[row];
    checkBrowse();
    row = int(rows_.indexOf(target));
    if (row < 0)
        return;
    cur_ = row;
    bof_ = eof_ = false;
    currentMoved();
}

void Dataset::fetchMore()
{
    if (isActive())
        fetchForward();
}

int Dataset::recNo() const
{
    // The index is a record number only when the list begins at the first row. A window further on
    // gives -1.
    if (cur_ < 0 || !bofLoaded_)
        return -1;
    return cur_ + 1;
}

int Dataset::recordCount() const
{
    if (!isActive())
        return 0;
    // With everything loaded the list itself is the count. Otherwise the server's count is kept
    // until the next open or refresh and corrected by the pending changes: 1000 on the server, two
    // inserted and one deleted give 1001.
    if (!windowed() || (bofLoaded_ && eofLoaded_))
        return rows_.size();
    if (countCache_ < 0)
        countCache_ = serverCount();
    int n = countCache_;
    for (const RowPtr &p : pending_) {
        if (p->status == RowStatus::Inserted)
            ++n;
        else if (p->status == RowStatus::Deleted)
            --n;
    }
    return n;
}

bool Dataset::rowMatches(const RowPtr &r, const QVector<int> &idx, const QVariantList &values,
                         const LocateOptions &o) const
{
    for (int k = 0; k < idx.size(); ++k) {
        const QVariant &v = r->values[idx[k]];
        const QVariant &want = values.value(k);
        const bool vn = !v.isValid() || v.isNull(), wn = !want.isValid() || want.isNull();
        // Null matches only null, even with partialKey, and a value missing from the list counts
        // as null. Other values are compared as text.
        if (vn || wn) {
            if (vn != wn)
                return false;
            continue;
        }
        const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        QString a = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        const QString b = want.toString();
        if (fields_[idx[k]]->type() == FieldType::FixedChar)
            a = a.trimmed();
        if (o.partialKey ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
            return false;
    }
    return true;
}

// Puts the cursor on the first matching row and returns true. The loaded rows are searched first,
// then the server where a window may hide an earlier match. Without a match the cursor is not
// moved, though a running edit has been posted.
bool Dataset::locate(const QStringList &names, const QVariantList &values, LocateOptions opt)
{
    checkActive();
    checkBrowse();
    QVector<int> idx;
    for (const QString &n : names)
        idx << fieldByName(n)->index();
    int hit = -1;
    for (int i = 0; i < rows_.size() && hit < 0; ++i)
        if (rowMatches(rows_[i], idx, values, opt))
            hit = i;
    // A window that does not start at the first row may have a match before it; and a row stored
    // elsewhere since the window was read is found on the server.
    if (windowed() && hit < 0) {
        // Found and read in one go: the window from the match.
        QList<RowPtr> got = fetchFromFirstMatch(names, values, opt);
        if (got.isEmpty())
            return false;
        const QVariant key = got.first()->orig[keyIndex()];
        loadRows(Fetch{Fetch::AtOrAfter, key, windowSize()}, std::move(got));
        return !rows_.isEmpty();
    }
    // A row's own key found among the loaded rows is that row: no other can come before it.
    const int ki = keyIndex();
    const bool ownKey = hit >= 0 && idx.size() == 1 && idx[0] == ki && !opt.partialKey
                        && rows_[hit]->status != RowStatus::Inserted && sameValue(rows_[hit]->orig[ki], values.value(0));
    if (windowed() && !bofLoaded_ && !ownKey) {
        const QVariant key = locateOnServer(names, values, opt);
        // A loaded match need not be the first. If the window starts at key 500 and holds a match
        // at 620 while the server finds 130, the window is read again from 130. A match on a row
        // inserted here gives way to any match on the server.
        const bool serverFirst = key.isValid()
                                 && (hit < 0 || rows_[hit]->status == RowStatus::Inserted
                                     || QVariant::compare(key, rows_[hit]->orig[ki]) == QPartialOrdering::Less);
        if (serverFirst) {
            load(Fetch{Fetch::AtOrAfter, key, windowSize()});
            return !rows_.isEmpty();
        }
    }
    if (hit < 0)
        return false;
    // When the cursor is already on the match nothing is signalled, and the details are not read
    // again.
    if (hit != cur_) {
        cur_ = hit;
        bof_ = eof_ = false;
        currentMoved();
    }
    return true;
}

// Takes two steps: the key of the first match, then the window that starts there. An empty list
// tells locate() that the server has no match.
QList<RowPtr> Dataset::fetchFromFirstMatch(const QStringList &fields, const QVariantList &values, const LocateOptions &o)
{
    const QVariant key = locateOnServer(fields, values, o);
    if (!key.isValid())
        return {};
    return fetch(Fetch{Fetch::AtOrAfter, key, windowSize()});
}

bool Dataset::locate(const QString &field, const QVariant &value, LocateOptions opt)
{
    return locate(QStringList{field}, QVariantList{value}, opt);
}


} // namespace platform
