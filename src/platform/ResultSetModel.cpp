#include "platform/ResultSetModel.h"

#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/ReadOnlyLink.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>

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
    // for the other long statements. A link that fails or is stopped closes here, its memory
    // given back with it.
    auto link = std::make_unique<ReadOnlyLink>(conn);
    {
        running_ = link.get();
        const auto ended = qScopeGuard([this] { running_ = nullptr; });
        try {
            link->run(sql);
        } catch (const DbError &) {
            if (!link->interrupted())
                throw;
        }
    }
    // A stopped statement failed or was cut short: nothing of it is shown.
    if (link->interrupted())
        return false;
    if (!link->hasRows())
        throw DbError(QStringLiteral("l'istruzione non restituisce righe"));
    beginResetModel();
    columns_ = link->columns();
    rows_ = link->rowCount();
    link_ = std::move(link);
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
    beginResetModel();
    block_.clear();
    blockFirst_ = 0;
    link_.reset();
    columns_.clear();
    rows_ = 0;
    endResetModel();
}

const QVariantList *ResultSetModel::rowValues(int row) const
{
    if (!link_ || row < 0 || row >= rows_)
        return nullptr;
    if (row < blockFirst_ || row >= blockFirst_ + block_.size()) {
        // A view paints the rows around the one it asks for, mostly the next ones.
        constexpr int kBlock = 256;
        blockFirst_ = std::max(0, row - kBlock / 4);
        block_ = link_->rows(blockFirst_, kBlock);
        if (row >= blockFirst_ + block_.size())
            return nullptr;
    }
    return &block_[row - blockFirst_];
}

int ResultSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int ResultSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ResultSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    const QVariantList *values = rowValues(index.row());
    if (!values || index.column() >= values->size())
        return {};
    const QVariant &v = values->at(index.column());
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
