#include "platform/Dataset.h"

#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Format.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace platform {

namespace {

bool isText(FieldType t) { return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo; }

bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

QString escapeLike(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

QString sqlErrorMessage(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

QString toPositional(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == u'\\' && i + 1 < sql.size()) {
                out += sql[++i];
            } else if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
            out += c;
            continue;
        }
        if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetterOrNumber() || sql[i + 1] == u'_')
            && (i == 0 || sql[i - 1] != u':')) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1));
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------- Field

Field::Field(Dataset *ds, int index, FieldDef def) : ds_(ds), index_(index), def_(std::move(def)) {}

QVariant Field::value() const { return ds_->currentValue(index_); }
QVariant Field::oldValue() const { return ds_->currentOldValue(index_); }
bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (def_.type) {
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Float:
        return QLocale().toString(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

int Field::asInteger() const { return value().toInt(); }
double Field::asFloat() const { return value().toDouble(); }
QDate Field::asDate() const { return value().toDate(); }

QString Field::displayText() const
{
    if (isNull())
        return {};
    if (def_.type == FieldType::Float || def_.type == FieldType::Integer || def_.type == FieldType::SmallInt) {
        if (!displayFormat_.isEmpty())
            return formatFloat(displayFormat_, value().toDouble());
    }
    if (def_.type == FieldType::Date && !displayFormat_.isEmpty())
        return value().toDate().toString(displayFormat_);
    return asString();
}

QString Field::editText() const
{
    if (isNull())
        return {};
    if (def_.type == FieldType::Float && !editFormat_.isEmpty())
        return formatFloat(editFormat_, value().toDouble());
    return asString();
}

QVariant Field::coerce(const QVariant &in) const
{
    if (!in.isValid() || in.isNull())
        return {};
    auto bad = [&](const QString &text) {
        return Error(QStringLiteral("'%1' non è un valore valido per il campo '%2'").arg(text, displayLabel()));
    };
    const bool isStr = in.typeId() == QMetaType::QString;
    switch (def_.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        QString s = in.typeId() == QMetaType::QByteArray ? QString::fromUtf8(in.toByteArray()) : in.toString();
        if (def_.type == FieldType::FixedChar)
            while (s.endsWith(u' '))
                s.chop(1);
        if (def_.size > 0 && s.size() > def_.size)
            s.truncate(def_.size);
        return s;
    }
    case FieldType::Integer:
    case FieldType::SmallInt: {
        if (isStr) {
            const QString t = in.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            const int n = t.toInt(&ok);
            if (!ok)
                throw bad(t);
            return n;
        }
        bool ok = false;
        const int n = in.toInt(&ok);
        if (!ok)
            throw bad(in.toString());
        return n;
    }
    case FieldType::Float: {
        if (isStr) {
            const QString t = in.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            double d = QLocale().toDouble(t, &ok);
            if (!ok)
                d = QLocale::c().toDouble(t, &ok);
            if (!ok)
                throw bad(t);
            return d;
        }
        return in.toDouble();
    }
    case FieldType::Date: {
        if (in.typeId() == QMetaType::QDate)
            return in;
        if (in.typeId() == QMetaType::QDateTime)
            return in.toDateTime().date();
        const QString t = in.toString().trimmed();
        if (t.isEmpty())
            return {};
        QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            throw bad(t);
        return d;
    }
    case FieldType::DateTime:
        return in.toDateTime();
    case FieldType::Blob:
        return in.typeId() == QMetaType::QByteArray ? in : QVariant(in.toString().toUtf8());
    }
    return in;
}

void Field::setValue(const QVariant &v)
{
    if (!ds_->isEditing())
        throw Error(QStringLiteral("Il dataset %1 non è in modifica o inserimento").arg(ds_->objectName()));
    ds_->setBufferValue(index_, coerce(v));
}

// ---------------------------------------------------------------- Dataset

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
                if (!o->def().displayLabel.isEmpty())
                    f->setDisplayLabel(o->def().displayLabel);
            }
        }
        fields_.append(f);
    }
    qDeleteAll(old);
}

Field *Dataset::findField(const QString &name) const
{
    for (Field *f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field *Dataset::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return f;
    throw Error(QStringLiteral("%1: campo '%2' non trovato").arg(objectName(), name));
}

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

int Dataset::keyIndex() const
{
    const QStringList k = keyFields();
    if (k.size() != 1)
        return -1;
    Field *f = findField(k.first());
    return f ? f->index() : -1;
}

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

void Dataset::masterMoved()
{
    if (!isActive())
        return;
    checkBrowse();
    load(Fetch{});
}

QSqlQuery Dataset::exec(const QString &sql, const QVariantList &values) const
{
    if (!conn_)
        throw DbError(QStringLiteral("%1: nessuna connessione al database").arg(objectName()));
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
    if (!ok)
        throw DbError(sqlErrorMessage(q));
    return q;
}

QList<RowPtr> Dataset::readRows(QSqlQuery &q) const
{
    QList<RowPtr> out;
    const int n = fields_.size();
    while (q.next()) {
        auto r = std::make_shared<RowData>();
        r->values.resize(n);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                continue;
            Field *f = fields_[i];
            switch (f->type()) {
            case FieldType::FixedChar: {
                QString s = v.toString();
                while (s.endsWith(u' '))
                    s.chop(1);
                r->values[i] = s;
                break;
            }
            case FieldType::String:
            case FieldType::Memo:
                r->values[i] = v.toString();
                break;
            case FieldType::Integer:
            case FieldType::SmallInt:
                r->values[i] = v.toInt();
                break;
            case FieldType::Float:
                r->values[i] = v.toDouble();
                break;
            case FieldType::Date:
                r->values[i] = v.toDate();
                break;
            case FieldType::DateTime:
                r->values[i] = v.toDateTime();
                break;
            case FieldType::Blob:
                r->values[i] = v.toByteArray();
                break;
            }
        }
        r->orig = r->values;
        out.append(r);
    }
    return out;
}

void Dataset::setState(DsState s)
{
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged();
}

void Dataset::checkActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("%1: operazione non consentita su un dataset chiuso").arg(objectName()));
}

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
            bofLoaded_ = eofLoaded_ = true;
            bof_ = eof_ = true;
            emit rowsReset();
        } else if (windowed()) {
            load(Fetch{Fetch::FromStart, {}, windowSize()});
        } else {
            load(Fetch{});
        }
    } catch (...) {
        state_ = DsState::Inactive;
        rows_.clear();
        throw;
    }
    state_ = DsState::Inactive;
    setState(DsState::Browse);
    emit currentChanged();
}

void Dataset::close()
{
    if (!isActive())
        return;
    if (beforeClose)
        beforeClose(*this);
    rows_.clear();
    pending_.clear();
    applyUndo_.clear();
    buf_.clear();
    bufModified_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    setState(DsState::Inactive);
    emit rowsReset();
    emit currentChanged();
}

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

void Dataset::mergePending(QList<RowPtr> &rows, bool includeInserted) const
{
    if (pending_.isEmpty())
        return;
    const int ki = keyIndex();
    if (ki >= 0) {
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
    if (!includeInserted)
        return;
    const Field *df = hasMaster() ? findField(detailField_) : nullptr;
    const QVariant mv = df ? masterValue() : QVariant();
    for (const RowPtr &p : pending_) {
        if (p->status != RowStatus::Inserted)
            continue;
        if (df && !sameValue(p->values[df->index()], mv))
            continue;
        rows.append(p);
    }
}

void Dataset::load(const Fetch &f)
{
    QList<RowPtr> got = fetch(f);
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
    QVariant lastKey = at > 0 ? rows_[at - 1]->orig[ki] : QVariant();
    QList<RowPtr> got = lastKey.isValid() ? fetch(Fetch{Fetch::After, lastKey, windowSize()})
                                          : fetch(Fetch{Fetch::FromStart, {}, windowSize()});
    eofLoaded_ = got.size() < windowSize();
    mergePending(got, false);
    for (int i = 0; i < got.size(); ++i)
        rows_.insert(at + i, got[i]);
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
    cur_ += got.size();
    trimWindow(false);
    emit rowsReset();
    return !got.isEmpty();
}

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
        bofLoaded_ = false;
    } else {
        const int k = std::min<int>(excess, int(rows_.size()) - 1 - cur_);
        if (k <= 0)
            return;
        rows_.erase(rows_.end() - k, rows_.end());
        eofLoaded_ = false;
    }
}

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
    if (row < 0 || row >= rows_.size() || row == cur_)
        return;
    checkBrowse();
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
    if (cur_ < 0 || !bofLoaded_)
        return -1;
    return cur_ + 1;
}

int Dataset::recordCount() const
{
    if (!isActive())
        return 0;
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
    if (windowed() && (hit < 0 || !bofLoaded_)) {
        const QVariant key = locateOnServer(names, values, opt);
        const int ki = keyIndex();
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
    if (hit != cur_) {
        cur_ = hit;
        bof_ = eof_ = false;
        currentMoved();
    }
    return true;
}

bool Dataset::locate(const QString &field, const QVariant &value, LocateOptions opt)
{
    return locate(QStringList{field}, QVariantList{value}, opt);
}

// ---------------------------------------------------------------- editing

const QVariant &Dataset::currentValue(int index) const
{
    static const QVariant null;
    if (isEditing())
        return buf_[index];
    if (cur_ < 0 || cur_ >= rows_.size())
        return null;
    return rows_[cur_]->values[index];
}

const QVariant &Dataset::currentOldValue(int index) const
{
    static const QVariant null;
    if (cur_ < 0 || cur_ >= rows_.size())
        return null;
    return rows_[cur_]->orig[index];
}

void Dataset::setBufferValue(int index, const QVariant &v)
{
    if (sameValue(buf_[index], v) && buf_[index].typeId() == v.typeId())
        return;
    buf_[index] = v;
    bufModified_ = true;
    const QString name = fields_[index]->name();
    emit fieldChanged(name);
    for (const auto &d : details_)
        if (d && d->masterField_.compare(name, Qt::CaseInsensitive) == 0)
            d->masterMoved();
}

QVariant Dataset::loadedValue(int row, int col) const
{
    if (row < 0 || row >= rows_.size() || col < 0 || col >= fields_.size())
        return {};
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
    if (rows_.isEmpty() || cur_ < 0) {
        append();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    buf_ = rows_[cur_]->values;
    bufModified_ = false;
    setState(DsState::Edit);
}

void Dataset::startInsert(int at)
{
    if (readOnly_)
        throw Error(QStringLiteral("%1: dataset di sola lettura").arg(objectName()));
    auto r = std::make_shared<RowData>();
    r->values.resize(fields_.size());
    r->orig = r->values;
    r->status = RowStatus::Inserted;
    insertPrevCur_ = cur_;
    rows_.insert(at, r);
    cur_ = at;
    buf_ = r->values;
    bufModified_ = false;
    if (hasMaster())
        if (Field *f = findField(detailField_))
            buf_[f->index()] = f->coerce(masterValue());
    bof_ = eof_ = false;
    setState(DsState::Insert);
    emit rowsReset();
    currentMoved();
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
}

void Dataset::insert()
{
    checkActive();
    checkBrowse();
    startInsert(cur_ < 0 ? 0 : cur_);
}

void Dataset::append()
{
    checkActive();
    checkBrowse();
    if (windowed() && !eofLoaded_)
        load(Fetch{Fetch::FromEnd, {}, windowSize()});
    startInsert(rows_.size());
}

void Dataset::checkRequired() const
{
    for (Field *f : fields_) {
        if (!f->required() || f->isServerKey())
            continue;
        const QVariant &v = buf_[f->index()];
        const bool empty = !v.isValid() || v.isNull() || (isText(f->type()) && v.toString().isEmpty());
        if (empty)
            throw FieldRequiredError(f->name(),
                                     QStringLiteral("Il campo '%1' deve avere un valore").arg(f->displayLabel()));
    }
}

void Dataset::post()
{
    if (!isEditing())
        return;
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
        row->values = tmp->values;
        row->orig = tmp->values;
        row->status = RowStatus::Unmodified;
        countCache_ = -1;
    } else {
        row->values = buf_;
        if (state_ == DsState::Insert) {
            if (!pending_.contains(row))
                pending_.append(row);
        } else if (row->status == RowStatus::Unmodified) {
            bool changed = false;
            for (int i = 0; i < row->values.size() && !changed; ++i)
                changed = !sameValue(row->values[i], row->orig[i]);
            if (changed) {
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
        cur_ = std::min(insertPrevCur_, int(rows_.size()) - 1);
        if (cur_ < 0 && !rows_.isEmpty())
            cur_ = 0;
        bufModified_ = false;
        setState(DsState::Browse);
        emit rowsReset();
        currentMoved();
        return;
    }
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
        auto tmp = std::make_shared<RowData>(*row);
        tmp->status = RowStatus::Deleted;
        applyRow(tmp);
        countCache_ = -1;
    } else if (row->status == RowStatus::Inserted) {
        pending_.removeAll(row);
    } else {
        row->status = RowStatus::Deleted;
        if (!pending_.contains(row))
            pending_.append(row);
    }
    rows_.removeAt(cur_);
    if (cur_ >= rows_.size())
        cur_ = rows_.size() - 1;
    eof_ = rows_.isEmpty();
    emit rowsReset();
    currentMoved();
}

// ---------------------------------------------------------------- cached updates

void Dataset::applyUpdates()
{
    checkActive();
    checkBrowse();
    applyUndo_.clear();
    try {
        for (const RowPtr &row : pending_) {
            applyUndo_.append({row, row->values});
            applyRow(row);
        }
    } catch (...) {
        undoApply();
        throw;
    }
    countCache_ = -1;
}

void Dataset::undoApply()
{
    for (auto &[row, values] : applyUndo_)
        row->values = values;
    applyUndo_.clear();
}

void Dataset::commitUpdates()
{
    for (const RowPtr &row : pending_) {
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

void Dataset::cancelUpdates()
{
    if (!isActive())
        return;
    if (isEditing())
        cancel();
    bool hadDeleted = false;
    for (const RowPtr &row : pending_) {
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
                if (id.isValid())
                    row->values[f->index()] = id.toInt();
            }
        return;
    }

    QVector<int> changed;
    for (int i = 0; i < fields_.size(); ++i)
        if (!sameValue(row->values[i], row->orig[i]))
            changed << i;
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
    if (keys.isEmpty())
        mode = UpdateMode::WhereAll;
    auto addCond = [&](int i) {
        const QVariant &old = row->orig[i];
        if (!old.isValid() || old.isNull()) {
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
        for (int k : keys)
            addCond(k);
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
    if (mode == UpdateMode::WhereAll)
        sql += QStringLiteral(" LIMIT 1");
    vals += whereVals;
    QSqlQuery q = exec(sql, vals);
    if (q.numRowsAffected() < 1)
        throw RecordChangedError(QStringLiteral("Impossibile applicare la modifica: il record è stato modificato "
                                                "o eliminato da un altro utente."));
}

// ---------------------------------------------------------------- Table

Table::Table(Connection *conn, const QString &name, const TableDef &def, QObject *parent)
    : Dataset(conn, name, parent), def_(def)
{
    setFieldDefs(def.fields);
}

QString Table::columnList() const
{
    QStringList cols;
    for (Field *f : fields())
        cols << quoteIdentifier(f->name());
    return cols.join(u',');
}

QString Table::orderClause(bool descending) const
{
    QStringList order = orderBy_;
    if (windowed() || order.isEmpty()) {
        const QStringList k = keyFields();
        if (windowed() || !k.isEmpty())
            order = k;
    }
    if (order.isEmpty())
        return {};
    QStringList parts;
    for (const QString &c : order)
        parts << quoteIdentifier(c) + (descending ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY ") + parts.join(u',');
}

QList<RowPtr> Table::fetch(const Fetch &f)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnList(), quoteIdentifier(def_.name));
    QStringList where;
    QVariantList vals;
    if (hasMaster()) {
        const QVariant mv = masterValue();
        if (!mv.isValid() || mv.isNull()) {
            // Still check the columns exist, so a wrong schema is found at open.
            QSqlQuery q = exec(sql + QStringLiteral(" LIMIT 0"), {});
            return {};
        }
        where << quoteIdentifier(masterDetailField()) + QStringLiteral(" = ?");
        vals << mv;
    }
    const int ki = keyIndex();
    const QString key = ki >= 0 ? quoteIdentifier(fields()[ki]->name()) : QString();
    bool desc = false;
    switch (f.kind) {
    case Fetch::After:
        where << key + QStringLiteral(" > ?");
        vals << f.key;
        break;
    case Fetch::Before:
        where << key + QStringLiteral(" < ?");
        vals << f.key;
        desc = true;
        break;
    case Fetch::AtOrAfter:
        where << key + QStringLiteral(" >= ?");
        vals << f.key;
        break;
    case Fetch::FromEnd:
        desc = true;
        break;
    default:
        break;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += orderClause(desc);
    if (f.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(f.limit);
    QSqlQuery q = exec(sql, vals);
    QList<RowPtr> rows = readRows(q);
    if (desc)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

void Table::prepareOpen()
{
    // Reading nothing still proves that every column exists.
    if (!fetchOnOpen_)
        exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(columnList(), quoteIdentifier(def_.name)), {});
}

int Table::serverCount() const
{
    QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(def_.name)), {});
    return q.next() ? q.value(0).toInt() : 0;
}

QVariant Table::locateOnServer(const QStringList &names, const QVariantList &values, const LocateOptions &o)
{
    const int ki = keyIndex();
    QStringList where;
    QVariantList vals;
    for (int i = 0; i < names.size(); ++i) {
        const Field *f = fieldByName(names[i]);
        const QString col = quoteIdentifier(f->name());
        const QVariant v = values.value(i);
        // The plain comparison keeps the column's index in use; a case-sensitive text search
        // narrows its rows with a byte comparison on top.
        const bool exactCase = !o.caseInsensitive && isText(f->type());
        if (!v.isValid() || v.isNull()) {
            where << col + QStringLiteral(" IS NULL");
        } else if (o.partialKey) {
            const QString pattern = escapeLike(v.toString()) + u'%';
            where << col + QStringLiteral(" LIKE ?");
            vals << pattern;
            if (exactCase) {
                where << QStringLiteral("BINARY ") + col + QStringLiteral(" LIKE ?");
                vals << pattern;
            }
        } else {
            where << col + QStringLiteral(" = ?");
            vals << v;
            if (exactCase) {
                where << QStringLiteral("BINARY ") + col + QStringLiteral(" = ?");
                vals << v;
            }
        }
    }
    const QString key = quoteIdentifier(fields()[ki]->name());
    QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1 LIMIT 1")
                           .arg(key, quoteIdentifier(def_.name), where.join(QStringLiteral(" AND "))),
                       vals);
    return q.next() ? q.value(0) : QVariant();
}

// ---------------------------------------------------------------- Query

Query::Query(Connection *conn, const QString &name, QObject *parent) : Dataset(conn, name, parent) {}

void Query::setSql(const QString &sql)
{
    if (isActive())
        close();
    sql_ = sql;
}

void Query::clearSql()
{
    setSql(QString());
    params_.clear();
}

void Query::addSql(const QString &line)
{
    setSql(sql_.isEmpty() ? line : sql_ + u'\n' + line);
}

void Query::setParam(const QString &name, const QVariant &value)
{
    for (auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    params_.append({name, value});
}

QVariant Query::param(const QString &name) const
{
    for (const auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

QStringList Query::paramNames() const
{
    QStringList names;
    toPositional(sql_, &names);
    return names;
}

QSqlQuery Query::run() const
{
    if (sql_.trimmed().isEmpty())
        throw Error(QStringLiteral("%1: nessuna istruzione SQL").arg(objectName()));
    if (!paramCheck_)
        return exec(sql_, {});
    QStringList names;
    const QString positional = toPositional(sql_, &names);
    if (names.isEmpty())
        return exec(sql_, {});
    QVariantList vals;
    for (const QString &n : names) {
        if (hasMaster() && master()->findField(n) && !param(n).isValid())
            vals << master()->findField(n)->value();
        else
            vals << param(n);
    }
    return exec(positional, vals);
}

void Query::prepareOpen()
{
    auto q = std::make_shared<QSqlQuery>(run());
    if (!q->isSelect())
        throw Error(QStringLiteral("%1: l'istruzione non restituisce righe").arg(objectName()));
    const QSqlRecord rec = q->record();
    QList<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField sf = rec.field(i);
        FieldDef d;
        d.name = sf.name();
        switch (sf.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            d.type = FieldType::Integer;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            d.type = FieldType::Float;
            break;
        case QMetaType::QDate:
            d.type = FieldType::Date;
            break;
        case QMetaType::QDateTime:
            d.type = FieldType::DateTime;
            break;
        case QMetaType::QByteArray:
            d.type = FieldType::Blob;
            break;
        default:
            d.type = FieldType::String;
            break;
        }
        d.serverKey = sf.isAutoValue();
        for (const FieldDef &info : fieldInfo_)
            if (info.name.compare(d.name, Qt::CaseInsensitive) == 0) {
                d.type = info.type;
                d.size = info.size;
                d.required = info.required;
                d.serverKey = info.serverKey;
                d.displayLabel = info.displayLabel;
            }
        defs << d;
    }
    setFieldDefs(defs);
    firstResult_ = q;
}

QList<RowPtr> Query::fetch(const Fetch &)
{
    if (firstResult_) {
        auto q = std::move(firstResult_);
        return readRows(*q);
    }
    QSqlQuery q = run();
    return readRows(q);
}

int Query::execSql()
{
    if (isActive())
        close();
    QSqlQuery q = run();
    return q.numRowsAffected();
}

void Query::applyRow(const RowPtr &row)
{
    const QString *stmt = nullptr;
    switch (row->status) {
    case RowStatus::Inserted:
        stmt = &updateSql_.insertSql;
        break;
    case RowStatus::Modified:
        stmt = &updateSql_.modifySql;
        break;
    case RowStatus::Deleted:
        stmt = &updateSql_.deleteSql;
        break;
    default:
        return;
    }
    if (stmt->trimmed().isEmpty()) {
        Dataset::applyRow(row);
        return;
    }
    QStringList names;
    const QString positional = toPositional(*stmt, &names);
    QVariantList vals;
    for (const QString &n : names) {
        const bool old = n.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive);
        Field *f = findField(old ? n.mid(4) : n);
        if (!f)
            throw Error(QStringLiteral("%1: parametro '%2' senza campo").arg(objectName(), n));
        vals << (old ? row->orig[f->index()] : row->values[f->index()]);
    }
    QSqlQuery q = exec(positional, vals);
    if (row->status != RowStatus::Inserted && q.numRowsAffected() < 1)
        throw RecordChangedError(QStringLiteral("Impossibile applicare la modifica: il record è stato modificato "
                                                "o eliminato da un altro utente."));
}

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(const QString &name, Dataset *ds, QObject *parent) : QObject(parent), ds_(ds)
{
    setObjectName(name);
}

} // namespace platform
