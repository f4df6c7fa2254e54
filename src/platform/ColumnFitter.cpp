#include "platform/ColumnFitter.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace platform {

namespace {

// Rows measured besides those in sight, so that the widths do not change with every scroll; a
// large table is never read whole for this.
const int kMeasuredRows = 100;

} // namespace

ColumnFitter *ColumnFitter::install(QTableView *grid, const QList<int> &designed)
{
    return new ColumnFitter(grid, designed);
}

ColumnFitter::ColumnFitter(QTableView *grid, const QList<int> &designed)
    : QObject(grid), grid_(grid), designed_(designed)
{
    grid->setWordWrap(false); // a value too long for its column is elided, on one line
    grid->setTextElideMode(Qt::ElideRight);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    if (QAbstractItemModel *m = grid->model()) {
        connect(m, &QAbstractItemModel::modelReset, this, &ColumnFitter::fit);
        connect(m, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::fit);
        connect(m, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::fit);
    }
    fit();
}

int ColumnFitter::valueWidth(const QTableView *grid, const QModelIndex &index)
{
    const QVariant f = index.data(Qt::FontRole);
    const QFont font = f.isValid() ? f.value<QFont>().resolve(grid->font()) : grid->font();
    // The delegate's text margin on either side; the grid line takes a pixel of the cell.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return QFontMetrics(font).horizontalAdvance(index.data().toString()) + 2 * margin + (grid->showGrid() ? 1 : 0);
}

int ColumnFitter::neededWidth(const QTableView *grid, int column, int firstRow, int lastRow)
{
    const QAbstractItemModel *m = grid->model();
    int w = grid->horizontalHeader()->sectionSizeHint(column);
    const int last = std::min(lastRow, m->rowCount() - 1);
    for (int r = std::max(0, firstRow); r <= last; ++r)
        w = std::max(w, valueWidth(grid, m->index(r, column)) + 4); // text that only just fits may be cut
    return w;
}

int ColumnFitter::room() const
{
    // As the table view lays out its headers and bars.
    const QHeaderView *rows = grid_->verticalHeader(), *titles = grid_->horizontalHeader();
    int w = grid_->width() - 2 * grid_->frameWidth();
    if (!rows->isHidden())
        w -= std::min(std::max(rows->minimumWidth(), rows->sizeHint().width()), rows->maximumWidth());
    int h = grid_->height() - 2 * grid_->frameWidth();
    if (!titles->isHidden())
        h -= std::min(std::max(titles->minimumHeight(), titles->sizeHint().height()), titles->maximumHeight());
    const Qt::ScrollBarPolicy policy = grid_->verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOn || (policy == Qt::ScrollBarAsNeeded && rows->length() > h))
        w -= grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
    return w;
}

void ColumnFitter::fit()
{
    const QAbstractItemModel *m = grid_->model();
    if (fitting_ || !m || m->columnCount() == 0)
        return;
    fitting_ = true;
    const int columns = m->columnCount();
    const int first = std::max(0, grid_->rowAt(0));
    const int inSight = grid_->viewport()->height() / std::max(1, grid_->verticalHeader()->defaultSectionSize()) + 1;
    const int last = first + std::max(inSight, kMeasuredRows) - 1;
    QList<int> need(columns), title(columns), want(columns);
    for (int c = 0; c < columns; ++c) {
        need[c] = neededWidth(grid_, c, first, last);
        title[c] = grid_->horizontalHeader()->sectionSizeHint(c);
        want[c] = std::max(need[c], designed_.value(c));
    }
    const int room = this->room();
    const int needSum = std::accumulate(need.begin(), need.end(), 0);
    const int wantSum = std::accumulate(want.begin(), want.end(), 0);
    QList<int> width = want;
    if (wantSum > room && needSum <= room) {
        // Toward the designed widths as far as the room goes.
        const int extra = room - needSum, short_ = wantSum - needSum;
        for (int c = 0; c < columns; ++c)
            width[c] = need[c] + int(qint64(want[c] - need[c]) * extra / short_);
    } else if (needSum > room) {
        // The widest columns cut to one width, the lowest that lets all fit; none below its title.
        auto total = [&](int level) {
            int sum = 0;
            for (int c = 0; c < columns; ++c)
                sum += std::max(title[c], std::min(need[c], level));
            return sum;
        };
        int lo = 0, hi = *std::max_element(need.begin(), need.end());
        while (lo < hi) { // the highest level whose total fits
            const int mid = (lo + hi + 1) / 2;
            if (total(mid) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        int spare = room - total(lo);
        for (int c = 0; c < columns; ++c) {
            width[c] = std::max(title[c], std::min(need[c], lo));
            if (spare > 0 && width[c] < need[c]) { // the pixels the level leaves, to cut columns
                ++width[c];
                --spare;
            }
        }
    }
    for (int c = 0; c < columns; ++c)
        grid_->setColumnWidth(c, width[c]);
    fitting_ = false;
}

bool ColumnFitter::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == grid_ && e->type() == QEvent::Resize) {
        fit();
    } else if (watched == grid_->viewport() && e->type() == QEvent::ToolTip) {
        // An elided value shows whole in its tooltip.
        auto *help = static_cast<QHelpEvent *>(e);
        const QModelIndex i = grid_->indexAt(help->pos());
        if (i.isValid() && valueWidth(grid_, i) > grid_->columnWidth(i.column())) {
            QToolTip::showText(help->globalPos(), i.data().toString(), grid_->viewport(), grid_->visualRect(i));
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

} // namespace platform
