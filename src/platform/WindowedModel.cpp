#include "platform/WindowedModel.h"

#include "platform/Connection.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/WindowedGrid.h"

#include <QHash>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

QString keyText(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

} // namespace

WindowedModel::WindowedModel(Table *table, QObject *parent) : FieldGridModel(table, parent), table_(table)
{
    if (table->keyIndex() < 0)
        throw Error(QStringLiteral("%1: una griglia a finestre richiede una chiave semplice").arg(table->objectName()));
    connect(table, &Dataset::rowsReset, this, &WindowedModel::tableRowsReset);
    auto repaint = [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    };
    connect(table, &Dataset::rowChanged, this, repaint);
    connect(table, &Dataset::fieldChanged, this, repaint);
    connect(table, &Dataset::stateChanged, this, repaint);
}

QSqlQuery WindowedModel::run(const QString &sql, const QVariantList &vals) const
{
    QSqlQuery q(table_->connection()->db());
    q.setForwardOnly(true);
    bool ok;
    if (vals.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (int i = 0; ok && i < vals.size(); ++i)
            q.bindValue(i, vals[i]);
        ok = ok && q.exec();
    }
    if (!ok)
        throw DbError(sqlErrorMessage(q));
    return q;
}

int WindowedModel::countOf(const QString &sql, const QVariantList &vals) const
{
    QSqlQuery q = run(sql, vals);
    if (!q.next())
        throw DbError(sqlErrorMessage(q));
    return q.value(0).toInt();
}

QString WindowedModel::withoutDeleted(const QString &sql, QVariantList &vals) const
{
    const QString del = deletedClause(vals);
    return del.isEmpty() ? sql : sql + QStringLiteral(" AND ") + del;
}

int WindowedModel::countServer() const
{
    return countOf(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(table_->tableDef().name)));
}

void WindowedModel::setKeyBlocks(const QString &table, int blockSize)
{
    blocksTable_ = table;
    blockSize_ = blockSize;
}

bool WindowedModel::readTotal(bool &lastRight)
{
    blocks_.clear();
    anchors_.clear();
    useBlocks_ = blocksRead_ = false;
    lastBlock_ = -1;
    lastRight = true;
    // The counts place rows in key order only.
    if (blocksTable_.isEmpty() || blockSize_ <= 0 || orderIndex_ >= 0 || descending_)
        return false;
    // Summed by the server: read one by one, the few thousand counts of 5,000,000 rows cost each
    // opening milliseconds. The block holding the last key is checked against its rows, so that
    // rows stored without the triggers (a table restored from a dump) are found at once where new
    // services appear.
    const QString t = quoteIdentifier(table_->tableDef().name);
    const QString k = quoteIdentifier(table_->fields()[table_->keyIndex()]->name());
    const QString sql = QStringLiteral("SELECT (SELECT IFNULL(SUM(righe), 0) FROM %1), m.b,"
                                       " IFNULL((SELECT righe FROM %1 WHERE blocco = m.b), 0),"
                                       " (SELECT COUNT(*) FROM %2 WHERE %3 >= m.b * %4)"
                                       " FROM (SELECT MAX(%3) DIV %4 AS b FROM %2) m")
                            .arg(quoteIdentifier(blocksTable_), t, k)
                            .arg(blockSize_);
    QSqlQuery q;
    try {
        q = run(sql);
    } catch (const DbError &) {
        return false;
    }
    if (!q.next())
        throw DbError(sqlErrorMessage(q));
    const qint64 total = q.value(0).toLongLong();
    if (q.value(1).isNull()) {
        lastRight = total == 0; // an empty table (emptied by TRUNCATE, which fires no trigger)
    } else {
        lastBlock_ = q.value(1).toLongLong();
        lastRight = q.value(2).toLongLong() == q.value(3).toLongLong();
    }
    serverRows_ = int(std::max<qint64>(0, total - deletedKeys_.size()));
    useBlocks_ = true;
    return true;
}

// Every count as the server has it now, less the cached deletions.
void WindowedModel::readBlocks()
{
    QSqlQuery q = run(QStringLiteral("SELECT blocco, righe FROM %1 WHERE righe <> 0 ORDER BY blocco").arg(quoteIdentifier(blocksTable_)));
    QHash<qint64, int> deleted;
    for (const QVariant &k : deletedKeys_)
        ++deleted[k.toLongLong() / blockSize_];
    blocks_.clear();
    int total = 0;
    while (q.next()) {
        Block b;
        b.block = q.value(0).toInt();
        b.rows = q.value(1).toInt() - deleted.value(b.block);
        b.before = total;
        if (b.rows <= 0)
            continue;
        blocks_.append(b);
        total += b.rows;
    }
    blocksRead_ = true;
}

// The block holding position `row`: the last whose first position is not after it.
int WindowedModel::blockAt(int row) const
{
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                               [](int r, const Block &b) { return r < b.before; });
    return int(it - blocks_.begin()) - 1;
}

// The cached deletions in blocks `from` up to `to` excluded.
int WindowedModel::deletedInBlocks(qint64 from, qint64 to) const
{
    return int(std::count_if(deletedKeys_.begin(), deletedKeys_.end(), [&](const QVariant &k) {
        const qint64 b = k.toLongLong() / blockSize_;
        return b >= from && b < to;
    }));
}

// Rows of the table from key `from` up to `to` excluded, less the cached deletions: a range
// within one block.
int WindowedModel::countInRange(const QVariant &from, const QVariant &to)
{
    const QString k = quoteIdentifier(table_->fields()[table_->keyIndex()]->name());
    QVariantList vals{from, to};
    const QString sql = withoutDeleted(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 >= ? AND %2 < ?").arg(quoteIdentifier(table_->tableDef().name), k),
        vals);
    return countOf(sql, vals);
}

// The position of the row with `key`, not read yet: the rows of the blocks before its own, and
// those before it in its own.
int WindowedModel::findByBlocks(const QVariant &key)
{
    const qint64 kb = key.toLongLong() / blockSize_;
    int pos = 0;
    if (blocksRead_) {
        auto it = std::lower_bound(blocks_.begin(), blocks_.end(), kb,
                                   [](const Block &b, qint64 v) { return b.block < v; });
        pos = (it == blocks_.end() ? serverRows_ : it->before) + countInRange(kb * blockSize_, key);
    } else {
        // The server sums the blocks on the shorter side of the row's own: before it in the
        // earlier half, after it in the later one. The edge of its block on that side is kept as
        // a place the pages around it are read from.
        const bool later = kb > lastBlock_ / 2;
        const int beyond = countOf(QStringLiteral("SELECT IFNULL(SUM(righe), 0) FROM %1 WHERE blocco %2 ?")
                                       .arg(quoteIdentifier(blocksTable_), later ? QStringLiteral(">") : QStringLiteral("<")),
                                   {kb})
                           - (later ? deletedInBlocks(kb + 1, std::numeric_limits<qint64>::max())
                                    : deletedInBlocks(std::numeric_limits<qint64>::min(), kb));
        const Anchor a = later ? Anchor{(kb + 1) * blockSize_, serverRows_ - beyond} : Anchor{kb * blockSize_, beyond};
        keepAnchor(a);
        pos = later ? a.before - countInRange(key, a.key) : a.before + countInRange(a.key, key);
    }
    return pos >= 0 && pos < serverRows_ ? pos : -1;
}

// A few places are kept, the latest first: the rows the operator looks at are around them.
void WindowedModel::keepAnchor(const Anchor &a)
{
    anchors_.removeIf([&a](const Anchor &k) { return k.key == a.key; });
    anchors_.prepend(a);
    if (anchors_.size() > 8)
        anchors_.removeLast();
}

// The page of `n` rows at `start`, read by offset from the nearest place known without the whole
// counts (the first row, the end, the block of a row placed): none when all are more than a
// block away, as offsets cost the server a row each.
std::optional<QList<RowPtr>> WindowedModel::readNearAnchor(int start, int n)
{
    QList<Anchor> places = anchors_;
    places << Anchor{std::numeric_limits<qint64>::min(), 0} << Anchor{std::numeric_limits<qint64>::max(), serverRows_};
    auto distance = [&](const Anchor &a) {
        return start >= a.before ? start - a.before : std::max(0, a.before - (start + n));
    };
    const Anchor a = *std::min_element(places.begin(), places.end(),
                                       [&](const Anchor &x, const Anchor &y) { return distance(x) < distance(y); });
    if (distance(a) > blockSize_)
        return std::nullopt;
    const QString k = quoteIdentifier(table_->fields()[table_->keyIndex()]->name());
    const bool first = a.key == std::numeric_limits<qint64>::min(), end = a.key == std::numeric_limits<qint64>::max();
    const QString below = first || end ? QString() : k + QStringLiteral(" < ?");
    const QString from = first || end ? QString() : k + QStringLiteral(" >= ?");
    const QVariantList key = first || end ? QVariantList() : QVariantList{a.key};
    if (start >= a.before)
        return runSelect(from, key, false, n, start - a.before);
    if (start + n <= a.before)
        return runSelect(below, key, true, n, a.before - (start + n));
    // Across it: the rows before it, then those after.
    QList<RowPtr> rows = runSelect(below, key, true, a.before - start, 0);
    rows += runSelect(from, key, false, start + n - a.before, 0);
    return rows;
}

// A page placed by the counts: the server's count of the block holding its first row must match
// its rows (a table emptied or restored without its triggers leaves them wrong), else they are
// rebuilt.
void WindowedModel::checkBlock(qint64 block)
{
    const qint64 from = block * blockSize_;
    QSqlQuery q = run(QStringLiteral("SELECT IFNULL((SELECT righe FROM %1 WHERE blocco = ?), 0),"
                                     " (SELECT COUNT(*) FROM %2 WHERE %3 >= ? AND %3 < ?)")
                          .arg(quoteIdentifier(blocksTable_), quoteIdentifier(table_->tableDef().name),
                               quoteIdentifier(table_->fields()[table_->keyIndex()]->name())),
                      {block, from, from + blockSize_});
    if (!q.next())
        throw DbError(sqlErrorMessage(q));
    if (q.value(0).toInt() == q.value(1).toInt() || recountPending_)
        return;
    // Out of a view's paint: rebuilt, then counted and shown again.
    recountPending_ = true;
    QTimer::singleShot(0, this, [this] { guard([this] { recountBlocks(); }); });
}

void WindowedModel::recountBlocks()
{
    if (!table_ || !table_->isActive())
        return;
    rebuildBlocks();
    refresh();
    recountPending_ = false;
}

void WindowedModel::rebuildBlocks()
{
    Connection *c = table_->connection();
    const QString t = quoteIdentifier(blocksTable_);
    const QString k = quoteIdentifier(table_->fields()[table_->keyIndex()]->name());
    c->startTransaction();
    try {
        c->execute(QStringLiteral("DELETE FROM %1").arg(t));
        c->execute(QStringLiteral("INSERT INTO %1 (blocco, righe) SELECT %2 DIV %3, COUNT(*) FROM %4 GROUP BY %2 DIV %3")
                       .arg(t, k)
                       .arg(blockSize_)
                       .arg(quoteIdentifier(table_->tableDef().name)));
        c->commit();
    } catch (...) {
        c->rollback();
        recountPending_ = false;
        throw;
    }
}

void WindowedModel::refresh(std::optional<int> serverCount)
{
    beginResetModel();
    placedAt_ = -1;
    pages_.clear();
    serverRows_ = 0;
    deletedKeys_.clear();
    tail_.clear();
    loadedByKey_.clear();
    pendingByKey_.clear();
    try {
        counted_ = false;
        if (table_ && table_->isActive()) {
            rebuildIndex();
            bool lastRight = true;
            if (readTotal(lastRight) && !lastRight) {
                rebuildBlocks();
                readTotal(lastRight);
            }
            if (!useBlocks_)
                serverRows_ = std::max(0, (serverCount ? *serverCount : countServer()) - int(deletedKeys_.size()));
            counted_ = true;
        }
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

// What the table holds besides the server's rows: its loaded rows by key, its cached changes,
// the deletions to skip and the insertions shown at the end.
void WindowedModel::rebuildIndex()
{
    placedAt_ = -1;
    loadedByKey_.clear();
    pendingByKey_.clear();
    deletedKeys_.clear();
    tail_.clear();
    if (!table_ || !table_->isActive())
        return;
    const int ki = table_->keyIndex();
    for (int i = 0; i < table_->loadedCount(); ++i) {
        const RowPtr r = table_->loadedRow(i);
        if (r->status != RowStatus::Inserted)
            loadedByKey_.insert(keyText(r->orig[ki]), i);
    }
    for (const RowPtr &p : table_->pendingRows()) {
        if (p->status == RowStatus::Inserted)
            tail_.append(p);
        else if (p->status == RowStatus::Deleted)
            deletedKeys_.append(p->orig[ki]);
        else
            pendingByKey_.insert(keyText(p->orig[ki]), p);
    }
    if (table_->state() == DsState::Insert) {
        const RowPtr cur = table_->loadedRow(table_->currentIndex());
        if (cur && !tail_.contains(cur))
            tail_.append(cur);
    }
}

void WindowedModel::tableRowsReset()
{
    if (!table_)
        return;
    if (!counted_)
        return; // nothing shown yet: the first refresh() counts
    if (!table_->isActive()) {
        refresh();
        return;
    }
    const QList<QVariant> oldDeleted = deletedKeys_;
    const int oldTail = tail_.size();
    rebuildIndex();
    const int newTail = tail_.size();
    if (deletedKeys_ != oldDeleted || newTail < oldTail) {
        // Deletions or insertions were applied or dropped: positions shift and the server's
        // count may have changed, so count again and read around the rows asked for next.
        refresh();
        return;
    }
    if (newTail > oldTail) {
        beginInsertRows({}, serverRows_ + oldTail, serverRows_ + newTail - 1);
        endInsertRows();
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void WindowedModel::setOrderField(const QString &field, bool descending)
{
    orderIndex_ = field.isEmpty() ? -1 : table_->fieldByName(field)->index();
    descending_ = descending;
    pages_.clear();
    placedAt_ = -1;
}

QString WindowedModel::orderClause(bool descending) const
{
    descending = descending != descending_; // a descending model reads its "forwards" backwards
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    QString order = quoteIdentifier(table_->fields()[table_->keyIndex()]->name()) + dir;
    if (orderIndex_ >= 0)
        order = quoteIdentifier(table_->fields()[orderIndex_]->name()) + dir + u',' + order;
    return QStringLiteral(" ORDER BY ") + order;
}

QString WindowedModel::beyondClause(const RowPtr &r, bool before, QVariantList &vals) const
{
    before = before != descending_; // in the server's ascending order
    const int ki = table_->keyIndex();
    const QString key = quoteIdentifier(table_->fields()[ki]->name());
    const QString cmp = before ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
    if (orderIndex_ < 0) {
        vals << r->orig[ki];
        return key + cmp;
    }
    // Rows ordered by (field, key), empty values first, as the server sorts them.
    const QString o = quoteIdentifier(table_->fields()[orderIndex_]->name());
    const QVariant ov = r->orig[orderIndex_];
    if (!ov.isValid() || ov.isNull()) {
        vals << r->orig[ki];
        if (before)
            return QStringLiteral("(%1 IS NULL AND %2 < ?)").arg(o, key);
        return QStringLiteral("((%1 IS NULL AND %2 > ?) OR %1 IS NOT NULL)").arg(o, key);
    }
    vals << ov << ov << r->orig[ki];
    if (before)
        return QStringLiteral("(%1 < ? OR (%1 = ? AND %2 < ?) OR %1 IS NULL)").arg(o, key);
    return QStringLiteral("(%1 > ? OR (%1 = ? AND %2 > ?))").arg(o, key);
}

QString WindowedModel::deletedClause(QVariantList &vals) const
{
    if (deletedKeys_.isEmpty())
        return {};
    QStringList marks;
    for (const QVariant &k : deletedKeys_) {
        marks << QStringLiteral("?");
        vals << k;
    }
    return quoteIdentifier(table_->fields()[table_->keyIndex()]->name()) + QStringLiteral(" NOT IN (")
           + marks.join(u',') + u')';
}

QList<RowPtr> WindowedModel::runSelect(const QString &where, const QVariantList &whereVals, bool descending,
                                       int limit, int offset)
{
    QStringList cols;
    for (const Field *f : table_->fields())
        cols << quoteIdentifier(f->name());
    QVariantList vals = whereVals;
    QStringList conds;
    if (!where.isEmpty())
        conds << where;
    const QString del = deletedClause(vals);
    if (!del.isEmpty())
        conds << del;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(u','), quoteIdentifier(table_->tableDef().name));
    if (!conds.isEmpty())
        sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    sql += orderClause(descending);
    sql += QStringLiteral(" LIMIT %1").arg(limit);
    if (offset > 0)
        sql += QStringLiteral(" OFFSET %1").arg(offset);
    QSqlQuery q = run(sql, vals);
    QList<RowPtr> rows = table_->readRows(q);
    if (descending)
        std::reverse(rows.begin(), rows.end());
    ++pagesRead_;
    return rows;
}

QList<RowPtr> WindowedModel::readPage(int number)
{
    const int start = number * pageSize_;
    const int n = std::min(pageSize_, serverRows_ - start);
    if (n <= 0)
        return {};
    // A neighbour already read gives the page by key, the cheapest read on any table size.
    for (const Page &p : pages_) {
        QVariantList vals;
        if (p.number == number - 1 && !p.rows.isEmpty()) {
            const QString where = beyondClause(p.rows.last(), false, vals);
            return runSelect(where, vals, false, n, 0);
        }
        if (p.number == number + 1 && !p.rows.isEmpty()) {
            const QString where = beyondClause(p.rows.first(), true, vals);
            return runSelect(where, vals, true, n, 0);
        }
    }
    if (useBlocks_) {
        if (!blocksRead_) {
            if (std::optional<QList<RowPtr>> rows = readNearAnchor(start, n)) {
                if (!rows->isEmpty())
                    checkBlock(rows->first()->orig[table_->keyIndex()].toLongLong() / blockSize_);
                return *rows;
            }
            readBlocks(); // a jump far from every place known: every count is needed
        }
        // By the counts: from the first key of the block holding the page, a few rows in.
        const int b = blockAt(start);
        if (b < 0)
            return {};
        const int offset = start - blocks_[b].before;
        const QString key = quoteIdentifier(table_->fields()[table_->keyIndex()]->name());
        QList<RowPtr> rows = runSelect(key + QStringLiteral(" >= ?"), {blockStart(b)}, false, n, offset);
        checkBlock(blocks_[b].block);
        return rows;
    }
    if (start <= serverRows_ / 2)
        return runSelect({}, {}, false, n, start);
    return runSelect({}, {}, true, n, serverRows_ - (start + n));
}

WindowedModel::Page *WindowedModel::page(int number)
{
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->number == number) {
            if (it != pages_.begin())
                pages_.splice(pages_.begin(), pages_, it);
            return &pages_.front();
        }
    }
    Page p;
    p.number = number;
    p.rows = readPage(number);
    pages_.push_front(std::move(p));
    while (int(pages_.size()) > maxPages_)
        pages_.pop_back();
    return &pages_.front();
}

const RowPtr *WindowedModel::serverRow(int row)
{
    if (row < 0 || row >= serverRows_ || pageSize_ <= 0)
        return nullptr;
    Page *p = page(row / pageSize_);
    const int i = row % pageSize_;
    return i < p->rows.size() ? &p->rows[i] : nullptr;
}

QVariant WindowedModel::rowValue(int row, int fi)
{
    if (!table_ || fi < 0)
        return {};
    if (row >= serverRows_) {
        const int t = row - serverRows_;
        if (t < 0 || t >= tail_.size())
            return {};
        const RowPtr &r = tail_[t];
        for (int i = table_->loadedCount() - 1; i >= 0; --i)
            if (table_->loadedRow(i) == r)
                return table_->loadedValue(i, fi);
        return r->values.value(fi);
    }
    const RowPtr *r = serverRow(row);
    if (!r)
        return {};
    const QString k = keyText((*r)->orig[table_->keyIndex()]);
    if (auto it = loadedByKey_.constFind(k); it != loadedByKey_.constEnd())
        return table_->loadedValue(*it, fi);
    if (auto it = pendingByKey_.constFind(k); it != pendingByKey_.constEnd())
        return (*it)->values.value(fi);
    return (*r)->values.value(fi);
}

bool WindowedModel::moveTableTo(int row)
{
    if (!table_ || !table_->isActive())
        return false;
    if (row >= serverRows_) {
        const int t = row - serverRows_;
        if (t < 0 || t >= tail_.size())
            return false;
        const RowPtr r = tail_[t];
        auto find = [&] {
            for (int i = 0; i < table_->loadedCount(); ++i)
                if (table_->loadedRow(i) == r)
                    return i;
            return -1;
        };
        int i = find();
        if (i < 0) {
            table_->last(); // the cached insertions come after the server's last rows
            i = find();
        }
        if (i < 0)
            return false;
        table_->moveTo(i);
        return true;
    }
    const RowPtr *r = serverRow(row);
    if (!r)
        return false;
    const int ki = table_->keyIndex();
    const QVariant key = (*r)->orig[ki];
    const QVariantList shown = (*r)->values;
    if (auto it = loadedByKey_.constFind(keyText(key)); it != loadedByKey_.constEnd()) {
        table_->moveTo(*it);
        return true;
    }
    // A key is found by the server's index (a binary comparison would read the whole table).
    const QString keyName = table_->fields()[ki]->name();
    if (table_->locate(keyName, key))
        return true;
    // A row stored after the table read its window: read it again around its current row.
    table_->refresh();
    if (table_->locate(keyName, key))
        return true;
    // Deleted elsewhere: the list is read again without it once the view is done refusing it.
    QMetaObject::invokeMethod(
        this,
        [this, shown] {
            if (!table_->isActive())
                return;
            refresh();
            emit rowGone(shown);
        },
        Qt::QueuedConnection);
    return false;
}

int WindowedModel::rowOfCurrent()
{
    // Before the first refresh the model shows no rows, so no row has a position: a form made
    // long before it is shown (and following a shared cursor meanwhile) must not count the rows
    // before the current one, a read of the whole register at each move.
    if (!table_ || !table_->isActive() || !counted_)
        return -1;
    const RowPtr cur = table_->loadedRow(table_->currentIndex());
    if (!cur)
        return -1;
    if (placedAt_ >= 0 && placedRow_.lock() == cur)
        return placedAt_;
    const int pos = findRow(cur);
    placedRow_ = cur;
    placedAt_ = pos;
    return pos;
}

int WindowedModel::findRow(const RowPtr &cur)
{
    if (cur->status == RowStatus::Inserted) {
        const int t = tail_.indexOf(cur);
        return t < 0 ? -1 : serverRows_ + t;
    }
    const int ki = table_->keyIndex();
    const QVariant key = cur->orig[ki];
    for (const Page &p : pages_)
        for (int i = 0; i < p.rows.size(); ++i)
            if (p.rows[i]->orig[ki] == key)
                return p.number * pageSize_ + i;
    if (useBlocks_)
        return findByBlocks(key);
    // Not read yet: its position is the number of rows before it.
    QVariantList vals;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(quoteIdentifier(table_->tableDef().name))
                  + beyondClause(cur, true, vals);
    sql = withoutDeleted(sql, vals);
    const int pos = countOf(sql, vals);
    return pos < serverRows_ ? pos : -1;
}

int WindowedModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !table_ || !table_->isActive())
        return 0;
    return serverRows_ + int(tail_.size());
}

QVariant WindowedModel::valueAt(int row, int fi) const
{
    auto *self = const_cast<WindowedModel *>(this); // reading a page is a cache fill
    try {
        return self->rowValue(row, fi);
    } catch (const std::exception &) {
        return {}; // a lost connection shows empty cells; the next action reports it
    }
}

void WindowedModel::attachView(QTableView *view)
{
    if (auto *grid = qobject_cast<WindowedGrid *>(view))
        grid->setSourceModel(this);
    else
        FieldGridModel::attachView(view);
}

} // namespace platform
