/*
 * Shows tabs that wrap onto further rows when the width runs out, and keeps one of them current. A
 * change of tabs, captions, size, font or style goes through relayout(), where flow() stores a
 * rectangle in each tab and the widget's height is then fixed to the rows. Painting and hit
 * testing work from those stored rectangles, so they must be up to date before either runs. Mouse,
 * keys and wheel all end in setCurrentIndex(), which ignores an index that is out of range or
 * already current.
 */
#include "platform/TabStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>

namespace platform {

TabStrip::TabStrip(QWidget *parent) : QWidget(parent)
{
    // The Tab key gives the strip focus, a click does not: choosing a tab with the mouse leaves
    // the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    relayout();
}

int TabStrip::addTab(const QString &text) { return insertTab(count(), text); }

int TabStrip::insertTab(int index, const QString &text)
{
    // Out of range is clamped: with 3 tabs, -1 inserts at 0 and 9 appends at 3.
    index = std::clamp(index, 0, count());
    tabs_.insert(index, Tab{text, {}});
    relayout();
    if (count() == 1)
        setCurrentIndex(index);
    else if (index <= current_)
        ++current_; // the same tab stays current
    return index;
}

void TabStrip::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    tabs_.removeAt(index);
    relayout();
    if (index == current_) {
        // Cleared first, because the tab that moves up may get the same index, which
        // setCurrentIndex() would take for no change. Of 3 tabs, removing current tab 1 selects
        // the new tab 1; removing current tab 2 selects tab 1.
        current_ = -1;
        if (tabs_.isEmpty())
            emit currentChanged(-1);
        else
            setCurrentIndex(std::min(index, count() - 1));
    } else if (index < current_) {
        // The same tab stays current under a lower index, so listeners are told the new number.
        --current_;
        emit currentChanged(current_);
    }
    update();
}

QString TabStrip::tabText(int index) const { return index >= 0 && index < count() ? tabs_[index].text : QString(); }

void TabStrip::setTabText(int index, const QString &text)
{
    if (index < 0 || index >= count() || tabs_[index].text == text)
        return;
    tabs_[index].text = text;
    relayout();
}

void TabStrip::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == current_)
        return;
    // Set before the signal, so that a slot asking for the current tab sees the new one.
    current_ = index;
    update();
    emit currentChanged(index);
}

QRect TabStrip::tabRect(int index) const { return index >= 0 && index < count() ? tabs_[index].rect : QRect(); }

int TabStrip::tabAt(const QPoint &pos) const
{
    for (int i = 0; i < count(); ++i)
        if (tabs_[i].rect.contains(pos))
            return i;
    return -1;
}

void TabStrip::initStyleOption(QStyleOptionTab *opt, int index) const
{
    opt->initFrom(this);
    opt->shape = QTabBar::RoundedNorth;
    opt->documentMode = true;
    opt->text = tabs_[index].text;
    opt->rect = tabs_[index].rect;
    opt->row = 0;
    // initFrom() reports focus and hover for the whole widget; they are given back below only to
    // the current tab and to the tab under the mouse.
    opt->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (index == current_) {
        opt->state |= QStyle::State_Selected;
        if (hasFocus())
            opt->state |= QStyle::State_HasFocus;
    }
    if (underMouse() && opt->rect.contains(mapFromGlobal(QCursor::pos())))
        opt->state |= QStyle::State_MouseOver;
    // Its place in its own row decides how the style joins it to its neighbours.
    const QRect r = tabs_[index].rect;
    // Tabs share a row when their rectangles have the same top. The index tests come first and
    // keep the neighbour lookups inside the list.
    const bool firstInRow = index == 0 || tabs_[index - 1].rect.top() != r.top();
    const bool lastInRow = index == count() - 1 || tabs_[index + 1].rect.top() != r.top();
    opt->position = firstInRow && lastInRow ? QStyleOptionTab::OnlyOneTab
                    : firstInRow            ? QStyleOptionTab::Beginning
                    : lastInRow             ? QStyleOptionTab::End
                                            : QStyleOptionTab::Middle;
    opt->selectedPosition = QStyleOptionTab::NotAdjacent;
    // The tab before the first of a row sits at the end of the row above, so it does not count as
    // adjacent.
    if (!firstInRow && index - 1 == current_)
        opt->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else if (!lastInRow && index + 1 == current_)
        opt->selectedPosition = QStyleOptionTab::NextIsSelected;
    // Only a caption wider than the whole strip is shortened.
    const int room = r.width() - style()->pixelMetric(QStyle::PM_TabBarTabHSpace, opt, this);
    if (opt->fontMetrics.horizontalAdvance(opt->text) > room)
        opt->text = opt->fontMetrics.elidedText(opt->text, Qt::ElideRight, std::max(0, room));
}

int TabStrip::tabHeight() const
{
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.documentMode = true;
    const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this);
    // Measured without a caption, so the height depends on font and style alone and is the same
    // for every row.
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, QSize(0, fontMetrics().height() + vframe), this).height();
}

QSize TabStrip::tabSize(int index) const
{
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.documentMode = true;
    opt.text = tabs_[index].text;
    const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this);
    const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, opt.text);
    const QSize s = style()->sizeFromContents(QStyle::CT_TabBarTab, &opt,
                                              QSize(text.width() + hframe, fontMetrics().height() + vframe), this);
    // Only the width comes from this caption; the shared height lets flow() and paintEvent() find
    // a row by multiplying.
    return {s.width(), tabHeight()};
}

// Places the tabs from left to right and returns the height their rows need; only with `apply` are
// the rectangles and rows_ stored. For a width of 100 and tabs 40, 50 and 30 wide, the third would
// end at 120, so it starts a second row at x = 0.
int TabStrip::flow(int width, bool apply)
{
    const int rowHeight = tabHeight();
    // No width counts as no limit: the tabs then go into one row.
    if (width <= 0)
        width = QWIDGETSIZE_MAX;
    int x = 0, y = 0, rows = tabs_.isEmpty() ? 0 : 1;
    for (int i = 0; i < count(); ++i) {
        // A tab wider than the strip is cut to the strip's width; initStyleOption() then shortens
        // its caption.
        const int w = std::min(tabSize(i).width(), width);
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight;
            ++rows;
        }
        if (apply)
            tabs_[i].rect = QRect(x, y, w, rowHeight);
        x += w;
    }
    if (apply)
        rows_ = rows;
    // An empty strip keeps the height of one row, though rows_ is 0 and no base line is drawn.
    return std::max(1, rows) * rowHeight;
}

// Without `apply`, flow() changes no member, which is what the cast relies on.
int TabStrip::heightForWidth(int width) const { return const_cast<TabStrip *>(this)->flow(width, false); }

void TabStrip::relayout()
{
    // setFixedHeight() can resize the strip and so lead back here through resizeEvent(); the width
    // is unchanged, so the nested pass gets the same height and the recursion ends.
    const int h = flow(width(), true);
    // The strip is as tall as its rows: the layout gives the pages what is left.
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
    updateGeometry();
    update();
}

QSize TabStrip::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w += tabSize(i).width();
    return {w, heightForWidth(w)};
}

// The width may shrink to nothing because the tabs wrap instead of demanding room.
QSize TabStrip::minimumSizeHint() const { return {0, tabHeight()}; }

void TabStrip::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
}

void TabStrip::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        relayout();
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    // A base line under every row, as a tab bar draws under its one row.
    QStyleOptionTabBarBase base;
    base.initFrom(this);
    base.shape = QTabBar::RoundedNorth;
    base.documentMode = true;
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    for (int row = 0; row < rows_; ++row) {
        const int bottom = (row + 1) * tabHeight();
        base.rect = QRect(0, bottom - overlap, width(), overlap);
        // QRect::bottom() is the last pixel inside: with rows 30 high, a tab in the second row
        // ends at 59 while `bottom` is 60. Rows without the current tab get an empty rectangle.
        base.selectedTabRect = current_ >= 0 && tabs_[current_].rect.bottom() == bottom - 1 ? tabs_[current_].rect : QRect();
        base.tabBarRect = QRect(0, bottom - tabHeight(), width(), tabHeight());
        p.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
    }
    // Each tab within its own rectangle: a selected tab that a style draws larger would cover
    // the row below it.
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        p.save();
        p.setClipRect(tabs_[i].rect);
        p.drawControl(QStyle::CE_TabBarTab, opt);
        p.restore();
    }
}

void TabStrip::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        // Left to the parent widget, which may want the other buttons.
        e->ignore();
        return;
    }
    const int i = tabAt(e->position().toPoint());
    if (i >= 0)
        setCurrentIndex(i);
}

void TabStrip::keyPressEvent(QKeyEvent *e)
{
    int to = -1;
    switch (e->key()) {
    case Qt::Key_Left:
        to = current_ - 1;
        break;
    case Qt::Key_Right:
        to = current_ + 1;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count() - 1;
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    // The ends do not wrap around: Left on the first tab stays there. With no tabs this asks for
    // index 0, which setCurrentIndex() refuses.
    setCurrentIndex(std::clamp(to, 0, std::max(0, count() - 1)));
}

void TabStrip::wheelEvent(QWheelEvent *e)
{
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (delta == 0 || count() == 0) {
        e->ignore();
        return;
    }
    // One tab per event, however large the delta; a positive one goes to the previous tab. The
    // check above ensures a count of at least 1, so the upper bound is never below 0.
    setCurrentIndex(std::clamp(current_ + (delta > 0 ? -1 : 1), 0, count() - 1));
}

} // namespace platform
