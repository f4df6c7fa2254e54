#include "platform/ResultSetModel.h"

#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"
#include "platform/ReadOnlyLink.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {
// The first step, and the time a step may take: the view's own work for the rows added grows with
// their number, and the event loop must turn well within a tenth of a second.
constexpr int kFirstStep = 1000;
constexpr qint64 kStepNs = 15'000'000;
} // namespace

ResultSetModel::ResultSetModel(QObject *parent) : QAbstractTableModel(parent), feed_(new QTimer(this))
{
    feed_->setInterval(0);
    connect(feed_, &QTimer::timeout, this, &ResultSetModel::showMore);
}

ResultSetModel::~ResultSetModel()
{
    // The links given back earlier close before the program goes on ending; this one closes here.
    ReadOnlyLink::waitClosed();
}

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
    rows_ = 0;
    total_ = link->rowCount();
    link_ = std::move(link);
    endResetModel();
    step_ = kFirstStep;
    showMore();
    if (isFilling())
        feed_->start();
    return true;
}

void ResultSetModel::stop()
{
    if (running_)
        running_->interrupt();
}

void ResultSetModel::showMore()
{
    if (!isFilling()) {
        feed_->stop();
        return;
    }
    const int n = std::min(step_, total_ - rows_);
    QElapsedTimer took;
    took.start();
    beginInsertRows({}, rows_, rows_ + n - 1);
    rows_ += n;
    endInsertRows();
    // The next step sized on this one's time, growing a few times at most.
    const qint64 ns = std::max<qint64>(1, took.nsecsElapsed());
    step_ = int(std::clamp<qint64>(qint64(n) * kStepNs / ns, 100, std::max<qint64>(100, qint64(n) * 4)));
    if (!isFilling())
        feed_->stop();
}

void ResultSetModel::clear()
{
    feed_->stop();
    beginResetModel();
    block_.clear();
    blockFirst_ = 0;
    ReadOnlyLink::closeLater(std::move(link_));
    columns_.clear();
    rows_ = 0;
    total_ = 0;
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
