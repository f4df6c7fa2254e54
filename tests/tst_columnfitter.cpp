// A read-only grid whose columns fit its width: the designed widths where there is room, the
// values' own where less, and the widest cut (their values elided, whole in the tooltip) where
// the values need more than the grid has; never a sideways scroll bar.
#include "platform/ColumnFitter.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

#include <numeric>

using platform::ColumnFitter;

namespace {

const QStringList kTitles = {"N.", "Nominativo", "Esito"};

// The tooltip that hovering the cell leaves shown: "-" when it shows none (a tooltip fades away
// rather than going at once).
QString hover(QTableView *grid, int row, int column)
{
    QToolTip::showText(grid->mapToGlobal(QPoint()), QStringLiteral("-"), grid);
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QHelpEvent e(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid->viewport(), &e);
    return QToolTip::text();
}

int sum(const QTableView *grid)
{
    int w = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        w += grid->columnWidth(c);
    return w;
}

} // namespace

class TstColumnFitter : public QObject {
    Q_OBJECT
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QTableView> grid;

    void fill(const QList<QStringList> &rows)
    {
        model = std::make_unique<QStandardItemModel>(int(rows.size()), int(kTitles.size()));
        model->setHorizontalHeaderLabels(kTitles);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < kTitles.size(); ++c)
                model->setItem(r, c, new QStandardItem(rows[r][c]));
    }
    int need(int row, int column) { return ColumnFitter::valueWidth(grid.get(), model->index(row, column)); }
    // No sideways scrolling; each title whole; each value whole with no tooltip of its own, or
    // elided with the whole value in its tooltip.
    void checkFits()
    {
        QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
        QVERIFY(sum(grid.get()) <= grid->viewport()->width());
        for (int c = 0; c < model->columnCount(); ++c) {
            QVERIFY(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c));
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->index(r, c).data().toString();
                QCOMPARE(hover(grid.get(), r, c), need(r, c) > grid->columnWidth(c) ? text : QStringLiteral("-"));
            }
        }
    }

private slots:
    void init()
    {
        fill({{"7", "ROSSI MARIO", "REGOLARE"},
              {"1234", "CASA DI RIPOSO VILLA DEI GLICINI DI SANT'ANTONIO ABATE - LORMEZZO", "INTERROTTO DAL CENTRALE"},
              {"56", "BIANCHI", "DECEDUTO"}});
        grid = std::make_unique<QTableView>();
        grid->setModel(model.get());
        grid->verticalHeader()->hide();
    }
    void cleanup()
    {
        QToolTip::hideText();
        grid.reset();
        model.reset();
    }

    // Room for the designed widths: each column gets its designed width, or its values' if more.
    void designedWhereRoom()
    {
        const QList<int> designed = {40, 120, 60};
        ColumnFitter::install(grid.get(), designed);
        grid->resize(1200, 200);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        for (int c = 0; c < 3; ++c) {
            int want = std::max(designed[c], grid->horizontalHeader()->sectionSizeHint(c));
            for (int r = 0; r < 3; ++r)
                want = std::max(want, need(r, c) + 4);
            QCOMPARE(grid->columnWidth(c), want);
        }
        checkFits();
    }

    // Room for the values but not for the designed widths: every value whole, the columns
    // between their values' widths and the designed ones, filling the grid.
    void valuesWhereLessRoom()
    {
        const QList<int> designed = {300, 700, 300};
        ColumnFitter::install(grid.get(), designed);
        grid->resize(need(1, 1) + need(1, 2) + 200, 200);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        checkFits();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                QVERIFY(need(r, c) <= grid->columnWidth(c));
        QVERIFY(sum(grid.get()) >= grid->viewport()->width() - 3);
    }

    // Too little room: the short column stays whole, the long ones are cut to one width and
    // elided with their tooltips; made wider, the grid shows them whole again.
    void widestCutWhereTooLittle()
    {
        ColumnFitter::install(grid.get());
        grid->resize(320, 200);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        checkFits();
        QVERIFY(need(1, 0) <= grid->columnWidth(0));
        QVERIFY(need(1, 1) > grid->columnWidth(1));
        QVERIFY(need(1, 2) > grid->columnWidth(2));
        QVERIFY(std::abs(grid->columnWidth(1) - grid->columnWidth(2)) <= 1);
        QCOMPARE(hover(grid.get(), 1, 1), model->index(1, 1).data().toString());

        grid->resize(need(1, 0) + need(1, 1) + need(1, 2) + 60, 200);
        QTRY_VERIFY(need(1, 1) <= grid->columnWidth(1));
        checkFits();
        QCOMPARE(hover(grid.get(), 1, 1), QStringLiteral("-"));

        // A row read later with a longer value: the columns fit again, the new value whole and
        // the longest cut again.
        model->appendRow({new QStandardItem("123456789012345678901234567890"), new QStandardItem("VERDI"),
                          new QStandardItem("REGOLARE")});
        checkFits();
        QVERIFY(need(3, 0) <= grid->columnWidth(0));
        QVERIFY(need(1, 1) > grid->columnWidth(1));
    }
};

QTEST_MAIN(TstColumnFitter)
#include "tst_columnfitter.moc"
