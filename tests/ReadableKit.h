#pragma once

// What the readability tests share: the operators' smallest screen, and checks measured with the
// font's metrics that a window lies on the screen and shows its captions, values and columns whole.

#include "TestDb.h"

#include "platform/ElidedValue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtTest>

namespace readable {

// Makes the offscreen platform's one screen the operators' smallest, 1024x768, so that windows
// place and size themselves on it as they would there. Called before the application is made.
inline void useSmallestScreen()
{
    static QTemporaryDir dir;
    const QString config = dir.filePath("screen.json");
    if (!testdb::writeFile(config, R"({"screens": [{"name": "1024x768", "x": 0, "y": 0, "width": 1024, )"
                                   R"("height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})"))
        qFatal("cannot write %s", qPrintable(config));
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

inline int textMargin(const QWidget *view) { return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1; }

// The font a cell is drawn in: the grid's, or the one its row asks for.
inline QFont cellFont(const QTableView *grid, const QModelIndex &i)
{
    const QVariant f = i.data(Qt::FontRole);
    return f.isValid() ? f.value<QFont>().resolve(grid->font()) : grid->font();
}

// The text a cell shows: its value as the grid's delegate writes it (dates in the locale's form;
// numbers without group separators, as a view draws them).
inline QString shownText(const QAbstractItemView *view, const QModelIndex &i)
{
    if (const auto *d = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(i))) {
        QLocale drawn = view->locale();
        drawn.setNumberOptions(QLocale::OmitGroupSeparator);
        return d->displayText(i.data(), drawn);
    }
    return i.data().toString();
}

// The cell `i` shows its text whole: on one line with the cell's margins and grid line, or, in a
// grid that wraps words, with each word in the column and the wrapped text in the row's height.
inline bool cellWhole(const QTableView *grid, const QModelIndex &i, int *need = nullptr)
{
    const QString text = shownText(grid, i);
    const QFontMetrics fm(cellFont(grid, i));
    const int margins = 2 * textMargin(grid) + 1, width = grid->columnWidth(i.column());
    const int line = fm.horizontalAdvance(text) + margins;
    if (need)
        *need = line;
    if (line <= width)
        return true;
    if (!grid->wordWrap())
        return false;
    const int room = width - margins;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        if (fm.horizontalAdvance(word) > room)
            return false;
    return fm.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text).height() <= grid->rowHeight(i.row());
}

// Columns `from`..`to` of `rows` show their titles and values whole (see cellWhole).
inline void checkColumns(const QTableView *grid, int from, int to, int firstRow, int lastRow)
{
    const QHeaderView *h = grid->horizontalHeader();
    const QFontMetrics hfm(h->font());
    const int headerMargin = grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = from; c <= to; ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(hfm.horizontalAdvance(title) + 2 * headerMargin <= grid->columnWidth(c),
                 qPrintable(QString("%1: title '%2' in %3 px").arg(grid->objectName(), title).arg(grid->columnWidth(c))));
        for (int r = firstRow; r <= lastRow; ++r) {
            const QModelIndex i = grid->model()->index(r, c);
            int need = 0;
            QVERIFY2(cellWhole(grid, i, &need), qPrintable(QString("%1: '%2' (title '%3') needs %4 px, has %5")
                                                              .arg(grid->objectName(), shownText(grid, i), title)
                                                              .arg(need)
                                                              .arg(grid->columnWidth(c))));
        }
    }
}

// The columns of `grid` lie within its width, with no sideways scrolling; each title shows whole,
// and each value of rows `firstRow`..`lastRow` shows whole or elided with the whole value in the
// tooltip that hovering it shows.
inline void checkColumnsFit(QTableView *grid, int firstRow, int lastRow)
{
    QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
    int total = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        total += grid->columnWidth(c);
    QVERIFY2(total <= grid->viewport()->width(),
             qPrintable(QString("%1: %2 px of columns in %3").arg(grid->objectName()).arg(total).arg(grid->viewport()->width())));
    const QHeaderView *h = grid->horizontalHeader();
    const int headerMargin = grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(QFontMetrics(h->font()).horizontalAdvance(title) + 2 * headerMargin <= grid->columnWidth(c),
                 qPrintable(QString("%1: title '%2' in %3 px").arg(grid->objectName(), title).arg(grid->columnWidth(c))));
        for (int r = firstRow; r <= lastRow; ++r) {
            const QModelIndex i = grid->model()->index(r, c);
            if (cellWhole(grid, i))
                continue;
            const QString text = shownText(grid, i);
            grid->scrollTo(i);
            const QPoint at = grid->visualRect(i).center();
            QVERIFY(grid->viewport()->rect().contains(at));
            QToolTip::showText(grid->mapToGlobal(QPoint()), QStringLiteral("-"), grid); // none yet of this cell
            QHelpEvent hover(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(grid->viewport(), &hover);
            QVERIFY2(QToolTip::text() == text, qPrintable(QString("%1: '%2' elided in %3 px, its tooltip '%4'")
                                                              .arg(grid->objectName(), text)
                                                              .arg(grid->columnWidth(c))
                                                              .arg(QToolTip::text())));
            QToolTip::hideText();
        }
    }
    grid->scrollToTop();
}

// Empty when label `l` shows its text whole: a line of plain text in its width; text on several
// lines or rich text in the room the label itself asks for; wrapped text with each word in its
// width and all its lines in its height.
inline QString labelCut(const QLabel *l)
{
    const QString text = l->text();
    const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    const auto report = [&](int need, int has) { return QString("%4 '%1' needs %2 px, has %3").arg(text).arg(need).arg(has).arg(l->objectName()); };
    if (l->wordWrap()) {
        const QString plain = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        for (const QString &word : plain.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            if (l->fontMetrics().horizontalAdvance(word) > l->contentsRect().width())
                return report(l->fontMetrics().horizontalAdvance(word), l->contentsRect().width());
        return l->heightForWidth(l->width()) > l->height() ? report(l->heightForWidth(l->width()), l->height()) : QString();
    }
    if (rich || text.contains(u'\n')) {
        const QSize need = l->sizeHint();
        if (need.width() > l->width())
            return report(need.width(), l->width());
        return need.height() > l->height() ? report(need.height(), l->height()) : QString();
    }
    const int need = l->fontMetrics().horizontalAdvance(text);
    return need > l->width() ? report(need, l->width()) : QString();
}

// The tooltip that hovering the middle of `w` shows.
inline QString hoverTip(QWidget *w)
{
    QToolTip::showText(w->mapToGlobal(QPoint()), QStringLiteral("-"), w); // none yet of this box
    const QPoint at = w->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &hover);
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    return tip;
}

// Empty when `box` (a lookup box or an edit) shows its value whole, or from its start elided at
// its end, in its own room, with the whole value in the tooltip that hovering it shows: never
// scrolled so that its start is hidden.
inline QString valueCut(QWidget *box)
{
    QString value;
    int room = 0;
    if (const auto *c = qobject_cast<const QComboBox *>(box)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        value = c->currentText();
        room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 2;
    } else if (const auto *e = qobject_cast<const QLineEdit *>(box)) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->contentsRect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        value = e->text();
        room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins()).width() - 4;
    }
    const QFontMetrics fm(box->font());
    if (value.isEmpty() || fm.horizontalAdvance(value) <= room)
        return {};
    const QString shown = platform::ElidedValue::shownText(box);
    const QString ellipsis(QChar(0x2026));
    const bool elided = shown.endsWith(ellipsis) && value.startsWith(shown.chopped(1))
                        && fm.horizontalAdvance(shown) <= room;
    const QString tip = hoverTip(box);
    if (elided && tip == value)
        return {};
    return QString("%1: '%2' needs %3 px, has %4; shows '%5', tooltip '%6'")
        .arg(box->objectName(), value)
        .arg(fm.horizontalAdvance(value))
        .arg(room)
        .arg(shown, tip);
}

// Every caption, button, lookup and edit of `frame` in sight shows its text whole: a label or a
// button its caption, a lookup the widest of its values (by the font's width) and an edit the value
// it holds, each whole or from its start elided with the whole value in the tooltip (valueCut);
// each lies inside its parent and within the frame's width; no two of its boxes overlap.
inline void checkControlsWhole(QWidget *frame)
{
    // Empty when `w` lies inside its parent and the frame's width.
    auto outside = [frame](const QWidget *w) {
        if (!w->parentWidget()->rect().contains(w->geometry()))
            return w->objectName() + " clipped by its box";
        if (w->mapTo(frame, QPoint(w->width(), 0)).x() > frame->width())
            return w->objectName() + " past the right edge";
        return QString();
    };
    for (const QLabel *l : frame->findChildren<QLabel *>()) {
        if (l->isWindow() || !l->isVisibleTo(frame) || l->text().isEmpty()) // a tooltip is no caption
            continue;
        const QString cut = labelCut(l);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QVERIFY2(outside(l).isEmpty(), qPrintable(outside(l)));
    }
    for (const QAbstractButton *b : frame->findChildren<QAbstractButton *>()) {
        // A grid's corner button is a part of the grid.
        if (!b->isVisibleTo(frame) || qobject_cast<const QAbstractItemView *>(b->parentWidget()))
            continue;
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(QString("'%1' in %2 px").arg(b->text()).arg(b->width())));
        QVERIFY2(outside(b).isEmpty(), qPrintable(outside(b)));
    }
    for (QComboBox *c : frame->findChildren<QComboBox *>()) {
        if (!c->isVisibleTo(frame))
            continue;
        QVERIFY2(outside(c).isEmpty(), qPrintable(outside(c)));
        if (c->isEditable())
            continue; // its edit is the operator's to scroll
        const QFontMetrics fm(c->font());
        int widest = -1;
        for (int i = 0; i < c->count(); ++i)
            if (widest < 0 || fm.horizontalAdvance(c->itemText(i)) > fm.horizontalAdvance(c->itemText(widest)))
                widest = i;
        if (widest < 0)
            continue;
        // Shown for the check only: the form is not told of it.
        const QSignalBlocker quiet(c);
        const int was = c->currentIndex();
        c->setCurrentIndex(widest);
        const QString cut = valueCut(c);
        c->setCurrentIndex(was);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    for (QLineEdit *e : frame->findChildren<QLineEdit *>()) {
        if (!e->isVisibleTo(frame) || qobject_cast<const QComboBox *>(e->parentWidget()) || e->hasFocus())
            continue;
        const QString cut = valueCut(e);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    QList<const QGroupBox *> boxes;
    for (const QGroupBox *b : frame->findChildren<QGroupBox *>())
        if (b->isVisibleTo(frame))
            boxes << b;
    for (const QGroupBox *a : boxes) {
        const QRect ra(a->mapTo(frame, QPoint()), a->size());
        for (const QGroupBox *b : boxes)
            if (a != b && !a->isAncestorOf(b) && !b->isAncestorOf(a))
                QVERIFY2(!ra.intersects(QRect(b->mapTo(frame, QPoint()), b->size())),
                         qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }
}

// `w` shows its text in the plain colour of text, enabled.
inline bool isPlainText(const QWidget *w)
{
    return w->isEnabled() && w->palette().color(QPalette::Active, w->foregroundRole())
                                 == QApplication::palette(w).color(QPalette::Active, QPalette::WindowText);
}

// The whole frame of `w` on its screen, at no less than the size its layout needs.
inline void checkOnScreen(const QWidget *w)
{
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY2(screen.contains(w->frameGeometry()),
             qPrintable(QString("%1 at %2,%3 %4x%5")
                            .arg(w->objectName())
                            .arg(w->frameGeometry().x())
                            .arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height())));
    QVERIFY2(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
             qPrintable(QString("%1 is %2x%3, its layout needs %4x%5")
                            .arg(w->objectName())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(w->minimumSizeHint().width())
                            .arg(w->minimumSizeHint().height())));
}

// Every column of `grid` shows its title and values whole, with no sideways scrolling.
inline void checkGridWhole(QTableView *grid)
{
    const int columns = grid->model()->columnCount(), rows = grid->model()->rowCount();
    QVERIFY(rows > 0);
    checkColumns(grid, 0, columns - 1, 0, rows - 1);
    QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
}

} // namespace readable
