#include "platform/ResultSetModel.h"

#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/ReadOnlyLink.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <malloc.h>

namespace platform {

ResultSetModel::ResultSetModel(QObject *parent) : QAbstractTableModel(parent) {}

ResultSetModel::~ResultSetModel() = default;

bool ResultSetModel::run(Connection *conn, const QString &sql)
{
    clear();
    if (!conn)
        throw DbError(QStringLiteral("nessuna connessione al database"));
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("nessuna istruzione SQL"));
    // A statement typed by hand may read the whole register: the link waits for it as long as
    // for the other long statements.
    auto link = std::make_unique<ReadOnlyLink>(conn);
    auto q = std::make_unique<QSqlQuery>(link->db());
    // Random access: the view reads the rows it shows, in any order, from the held result.
    q->setForwardOnly(false);
    {
        running_ = link.get();
        const auto ended = qScopeGuard([this] { running_ = nullptr; });
        try {
            link->execWaiting(*q, sql);
        } catch (const DbError &) {
            if (!link->interrupted())
                throw;
        }
    }
    // A stopped statement failed or was cut short: nothing of it is shown.
    if (link->interrupted())
        return false;
    if (!q->isSelect())
        throw DbError(QStringLiteral("l'istruzione non restituisce righe"));
    const QSqlRecord rec = q->record();
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols << rec.fieldName(i);
    const int n = q->size();
    beginResetModel();
    link_ = std::move(link);
    q_ = std::move(q);
    columns_ = cols;
    rows_ = std::max(0, n);
    endResetModel();
    return true;
}

void ResultSetModel::stop()
{
    if (running_)
        running_->interrupt();
}

void ResultSetModel::clear()
{
    const bool held = q_ != nullptr;
    beginResetModel();
    q_.reset();
    link_.reset();
    columns_.clear();
    rows_ = 0;
    endResetModel();
    // The allocator would keep the freed rows of a large result for later use, to the size of
    // the result: they go back to the system now.
    if (held)
        malloc_trim(0);
}

int ResultSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int ResultSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ResultSetModel::data(const QModelIndex &index, int role) const
{
    if (!q_ || !index.isValid() || index.row() >= rows_ || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    // A view paints row after row: the next row is the client library's next, no search.
    if (q_->at() != index.row() && !q_->seek(index.row()))
        return {};
    const QVariant v = q_->value(index.column());
    if (role == Qt::TextAlignmentRole) {
        const int t = v.metaType().id();
        const bool number = t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong
                            || t == QMetaType::ULongLong || t == QMetaType::Double || t == QMetaType::Float;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v;
    }
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < columns_.size() ? QVariant(columns_[section]) : QVariant();
    return {};
}

} // namespace platform
