// The grid that shows a register of any length through a window of the rows on screen: what the
// operator sees and where the table's cursor is after the bar, the wheel, the keys, an edit, a
// deletion, rows of another workstation and a resize.
#include "TestDb.h"

#include "frame/Schema.h"
#include "platform/Dataset.h"
#include "platform/GridWindow.h"
#include "platform/Table.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

using namespace platform;

namespace {

const QString kDb = QStringLiteral("tst_windowedgrid");
constexpr int kRows = 400;

// Service `n` (from 1, in key order) has number n * 10: a position shown as a number is caught.
int numAt(int position) { return (position + 1) * 10; }

void fill(int rows)
{
    testdb::adminSql(kDb, "DELETE FROM servizi;");
    if (rows > 0)
        testdb::adminSql(kDb, QStringLiteral("INSERT INTO servizi (num,tipo,cliente,stato,luogo,luogo_citta,motivo,autista,"
                                             "centralino,km,mezzo,bolla,data_serv,ora_serv,ora_fine) SELECT seq * 10,"
                                             "'TRASPORTO','PRIVATO','REGOLARE','VIA','LORMEZZO (LZ)','MOTIVO',"
                                             "CONCAT('A', seq),'C',1,'AMB1','0','2026-12-01','10.00','11.00' "
                                             "FROM seq_1_to_%1;")
                                  .arg(rows));
}

// One notch of the wheel, down (`notches` < 0 scrolls up), over the rows.
void wheel(QAbstractScrollArea *view, int notches)
{
    const QPointF at = view->viewport()->rect().center();
    QWheelEvent e(at, view->viewport()->mapToGlobal(at), {}, QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &e);
}

} // namespace

class TstWindowedGrid : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<Table> table;
    std::unique_ptr<WindowedModel> model;
    std::unique_ptr<WindowedGrid> grid; // goes before the model it shows

    // A register of `rows` services in a grid of `size`, shown.
    void open(int rows, QSize size = QSize(400, 300))
    {
        grid.reset();
        model.reset();
        table.reset();
        fill(rows);
        table = std::make_unique<Table>(conn.get(), "TblServizi", schema::table("servizi"));
        table->setCachedUpdates(true);
        table->setUpdateMode(UpdateMode::WhereChanged);
        table->open();
        model = std::make_unique<WindowedModel>(table.get());
        model->setKeyBlocks("servizi_blocchi", 1024);
        model->setColumns({"num", "autista", "mezzo"});
        model->refresh();
        grid = std::make_unique<WindowedGrid>();
        grid->verticalHeader()->setDefaultSectionSize(20);
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->resize(size);
        model->attachView(grid.get());
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    }
    QScrollBar *bar() const { return grid->verticalScrollBar(); }
    int tableNum() const { return table->value("num").toInt(); }
    // The screen shows positions `first`... whole, each titled with its position from 1 and
    // showing its own service, and the grid holds no more than the rows on screen.
    void expectShown(int first, int total)
    {
        const QAbstractItemModel *m = grid->model();
        const int rows = grid->visibleRows();
        QCOMPARE(grid->firstRow(), first);
        QCOMPARE(bar()->value(), first);
        QCOMPARE(m->rowCount(), std::min(rows + 1, total - first));
        QVERIFY(m->rowCount() <= rows + 1);
        if (total > 0)
            QCOMPARE(grid->indexAt(QPoint(1, 1)).row(), 0); // the view itself never scrolls down
        for (int r = 0; r < rows && first + r < total; ++r) {
            QCOMPARE(m->headerData(r, Qt::Vertical).toInt(), first + r + 1);
            QCOMPARE(m->index(r, 0).data().toInt(), numAt(first + r));
            QVERIFY(grid->viewport()->rect().contains(grid->visualRect(m->index(r, 0))));
        }
    }
    // The current cell is on position `row`, shown whole and selected, and the table is on it.
    void expectCurrent(int row)
    {
        QCOMPARE(grid->currentRow(), row);
        QCOMPARE(tableNum(), numAt(row));
        QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
        QVERIFY(grid->selectionModel()->isSelected(grid->currentIndex()));
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        conn = testdb::connect(kDb);
    }

    void cleanupTestCase()
    {
        grid.reset();
        model.reset();
        table.reset();
    }

    void barAndWheelShowTheirRows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("wanted"); // for the bar: -1 the end, -2 the middle
        QTest::newRow("bar to the middle") << "bar" << -2;
        QTest::newRow("bar to the end") << "bar" << -1;
        QTest::newRow("bar to a row") << "bar" << 137;
        QTest::newRow("wheel down") << "wheel" << 2;
        QTest::newRow("wheel up") << "wheel" << -1;
    }
    void barAndWheelShowTheirRows()
    {
        QFETCH(QString, how);
        QFETCH(int, wanted);
        open(kRows);
        const int rows = grid->visibleRows();
        QVERIFY(rows >= 5);
        QCOMPARE(bar()->maximum(), kRows - rows);
        QCOMPARE(bar()->pageStep(), rows);
        expectShown(0, kRows);
        const int start = 200;
        bar()->setValue(start);
        int first = start;
        if (how == "bar") {
            first = wanted == -1 ? kRows - rows : wanted == -2 ? bar()->maximum() / 2 : wanted;
            bar()->setValue(first);
        } else {
            wheel(grid.get(), wanted);
            first = start + wanted * QApplication::wheelScrollLines();
        }
        expectShown(first, kRows);
        if (first == kRows - rows)
            QCOMPARE(grid->model()->index(rows - 1, 0).data().toInt(), numAt(kRows - 1));
        // Nothing moved the table.
        QCOMPARE(tableNum(), numAt(0));
    }

    void keysCrossTheWindowEdge_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("atBottom"); // starting on the last row shown, else the first
        QTest::addColumn<int>("move");      // positions moved; 1000 the last, -1000 the first
        QTest::newRow("down at the bottom") << int(Qt::Key_Down) << 0 << true << 1;
        QTest::newRow("up at the top") << int(Qt::Key_Up) << 0 << false << -1;
        QTest::newRow("page down at the bottom") << int(Qt::Key_PageDown) << 0 << true << 0;
        QTest::newRow("page up at the top") << int(Qt::Key_PageUp) << 0 << false << 0;
        QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << false << 1000;
        QTest::newRow("ctrl+home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << true << -1000;
    }
    void keysCrossTheWindowEdge()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, atBottom);
        QFETCH(int, move);
        open(kRows);
        const int rows = grid->visibleRows();
        grid->scrollToRow(100, QAbstractItemView::PositionAtTop);
        const int start = atBottom ? 100 + rows - 1 : 100;
        grid->setCurrentRow(start, 1);
        expectCurrent(start);
        QCOMPARE(grid->firstRow(), 100);
        int wanted = start + move;
        if (key == Qt::Key_PageDown)
            wanted = start + rows;
        else if (key == Qt::Key_PageUp)
            wanted = start - rows;
        else if (move == 1000)
            wanted = kRows - 1;
        else if (move == -1000)
            wanted = 0;
        QTest::keyClick(grid.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        expectCurrent(wanted);
        // Ctrl+Home and Ctrl+End go to the first and the last cell.
        const int column = move == 1000 ? grid->model()->columnCount() - 1 : move == -1000 ? 0 : 1;
        QCOMPARE(grid->currentIndex().column(), column);
        expectShown(grid->firstRow(), kRows);
        // Moved no further than needed to show it.
        if (wanted > start)
            QCOMPARE(grid->firstRow(), wanted - rows + 1);
        else
            QCOMPARE(grid->firstRow(), wanted);
    }

    // Tab from the last cell of the bottom row goes on to the first cell of the next service.
    void tabCrossesTheWindowEdge()
    {
        open(kRows);
        grid->setTabKeyNavigation(true);
        const int bottom = grid->visibleRows() - 1;
        const int lastColumn = grid->model()->columnCount() - 1;
        grid->setCurrentRow(bottom, lastColumn);
        QTest::keyClick(grid.get(), Qt::Key_Tab);
        expectCurrent(bottom + 1);
        QCOMPARE(grid->currentIndex().column(), 0);
        QTest::keyClick(grid.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        expectCurrent(bottom);
        QCOMPARE(grid->currentIndex().column(), lastColumn);
    }

    void barAwayAndBackKeepsTheCursor()
    {
        open(kRows);
        grid->setCurrentRow(10, 1);
        expectCurrent(10);
        const int home = grid->firstRow();
        bar()->setValue(200);
        // The service stays current; the rows now on screen are none of it.
        QCOMPARE(tableNum(), numAt(10));
        QCOMPARE(grid->currentRow(), -1);
        QVERIFY(grid->selectionModel()->selectedIndexes().isEmpty());
        bar()->setValue(home);
        expectCurrent(10);
        QCOMPARE(grid->currentIndex().column(), 1);
        // Away again, a key goes on from the service: the one after it, shown.
        bar()->setValue(300);
        QTest::keyClick(grid.get(), Qt::Key_Down);
        expectCurrent(11);
    }

    // A row that cannot be posted keeps the table on it, and the view goes back to it.
    void refusedMoveAcrossTheEdgeKeepsTheRow()
    {
        open(kRows);
        messages.clear();
        grid->scrollToRow(100, QAbstractItemView::PositionAtTop);
        const int bottom = 100 + grid->visibleRows() - 1;
        grid->setCurrentRow(bottom, 1);
        table->edit();
        table->setValue("centralino", QVariant()); // required
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].text.contains("centralino", Qt::CaseInsensitive));
        QCOMPARE(table->state(), DsState::Edit);
        QTRY_VERIFY(grid->selectionModel()->isSelected(grid->currentIndex()));
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
        expectCurrent(bottom);
        table->cancel();
    }

    // The row under the last one shown whole, chosen: its service becomes current, then shown.
    void partlyShownRowChosen_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("by the mouse") << true;
        QTest::newRow("by the program") << false;
    }
    void partlyShownRowChosen()
    {
        QFETCH(bool, click);
        open(kRows);
        // Half of a row under the last one shown whole.
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        grid->resize(grid->width(), grid->height() + (rowHeight / 2 - grid->viewport()->height() % rowHeight + rowHeight) % rowHeight);
        QTRY_COMPARE(grid->viewport()->height() % rowHeight, rowHeight / 2);
        bar()->setValue(40);
        const int rows = grid->visibleRows();
        const QModelIndex partly = grid->model()->index(rows, 1);
        QVERIFY(partly.isValid());
        if (click) {
            QRect r = grid->visualRect(partly).intersected(grid->viewport()->rect());
            QVERIFY(!r.isEmpty());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            grid->setCurrentIndex(partly);
        }
        QCOMPARE(tableNum(), numAt(40 + rows));
        QTRY_COMPARE(grid->firstRow(), 41);
        expectCurrent(40 + rows);
        expectShown(41, kRows);
    }

    void editInProgressWrittenWhenTheWheelScrolls()
    {
        open(kRows);
        grid->setCurrentRow(5, 1); // autista
        grid->edit(grid->currentIndex());
        QPointer<QLineEdit> editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        editor->setText("NERI");
        wheel(grid.get(), 2);
        QCOMPARE(grid->firstRow(), 2 * QApplication::wheelScrollLines());
        QVERIFY(!editor || editor->isHidden()); // written and closed
        QCOMPARE(tableNum(), numAt(5));
        QCOMPARE(table->state(), DsState::Edit);
        QCOMPARE(table->value("autista").toString(), QString("NERI"));
        bar()->setValue(0);
        QCOMPARE(grid->model()->index(5, 1).data().toString(), QString("NERI"));
        QCOMPARE(grid->model()->index(6, 1).data().toString(), QString("A7"));
        table->cancel();
    }

    void deletedRowsAndRowsOfAnotherWorkstation()
    {
        open(kRows);
        grid->setCurrentRow(50, 0);
        table->deleteRecord(); // cached: the list shows it gone
        QCOMPARE(grid->totalRows(), kRows - 1);
        QCOMPARE(bar()->maximum(), kRows - 1 - grid->visibleRows());
        const QModelIndex at50 = grid->rowWindow()->indexOf(50, 0);
        QVERIFY(at50.isValid());
        QCOMPARE(at50.data().toInt(), numAt(51));
        QCOMPARE(grid->rowWindow()->indexOf(49, 0).data().toInt(), numAt(49));
        // Stored by another workstation, listed at the end once counted again.
        testdb::adminSql(kDb, "INSERT INTO servizi (num,tipo,cliente,stato,luogo,luogo_citta,motivo,autista,centralino,km,"
                              "mezzo,bolla,data_serv,ora_serv,ora_fine) SELECT 90000 + seq,'TRASPORTO','PRIVATO',"
                              "'REGOLARE','VIA','LORMEZZO (LZ)','MOTIVO','B','C',1,'AMB1','0','2026-12-01','10.00',"
                              "'11.00' FROM seq_1_to_3;");
        model->refresh();
        QCOMPARE(grid->totalRows(), kRows + 2);
        grid->scrollToRow(grid->totalRows() - 1);
        const QAbstractItemModel *m = grid->model();
        const int last = m->rowCount() - 1;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m->index(last - 2 + i, 0).data().toInt(), 90001 + i);
            QCOMPARE(m->headerData(last - 2 + i, Qt::Vertical).toInt(), kRows + i);
        }
        QCOMPARE(m->index(last - 3, 0).data().toInt(), numAt(kRows - 1));
        // The deletion dropped: the row is back in its place.
        table->cancelUpdates();
        model->refresh();
        grid->scrollToRow(50, QAbstractItemView::PositionAtTop);
        QCOMPARE(grid->model()->index(0, 0).data().toInt(), numAt(50));
        QCOMPARE(grid->totalRows(), kRows + 3);
    }

    // A grid made long before it is first shown (the program makes its list at start-up) follows
    // the table while its model has not counted yet: the table's moves ask the server nothing
    // (counting the rows before the current one reads the whole register). Once counted, the
    // current row is placed where it is.
    void notCountedModelFollowsWithoutReading()
    {
        open(kRows);
        grid.reset();
        model.reset();
        auto fresh = std::make_unique<WindowedModel>(table.get());
        fresh->setKeyBlocks("servizi_blocchi", 1024);
        fresh->setColumns({"num", "autista", "mezzo"});
        auto view = std::make_unique<WindowedGrid>();
        view->resize(400, 300);
        fresh->attachView(view.get());
        messages.clear();
        // Any statement on the register now fails, and its failure would be told.
        testdb::adminSql(kDb, "RENAME TABLE servizi TO servizi_altrove;");
        int placed = -2;
        QString error;
        try {
            for (const int row : {kRows - 1, 200, 0, kRows - 1})
                table->moveTo(row);
            placed = fresh->rowOfCurrent();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        testdb::adminSql(kDb, "RENAME TABLE servizi_altrove TO servizi;");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(placed, -1);
        QCOMPARE(fresh->rowCount(), 0);
        fresh->refresh();
        QCOMPARE(fresh->rowCount(), kRows);
        QCOMPARE(fresh->rowOfCurrent(), kRows - 1);
        QCOMPARE(tableNum(), numAt(kRows - 1));
        view.reset();
        fresh.reset();
    }

    // The bar dragged far from every row an opening placed (the first, the last, the current
    // one's) shows the rows there, also after another workstation deleted rows before and after
    // them, added some at the end and corrected one; the bar spans the whole register.
    void farScrollAfterAnotherWorkstationsChanges()
    {
        constexpr int rows = 6000; // several blocks of ids
        open(rows);
        grid->setCurrentRow(rows - 1, 0); // as after a new service
        auto numAtOnServer = [](int position) {
            return testdb::scalar(kDb, QStringLiteral("SELECT num FROM servizi ORDER BY id LIMIT 1 OFFSET %1").arg(position))
                .toInt();
        };
        auto expectFar = [&](const char *when) {
            const int total = testdb::scalar(kDb, "SELECT COUNT(*) FROM servizi").toInt();
            QCOMPARE(grid->totalRows(), total);
            QCOMPARE(bar()->maximum(), total - grid->visibleRows());
            for (const int first : {total / 2, total / 4, 3 * total / 4, total / 4 + 3}) {
                bar()->setValue(first);
                QCOMPARE(grid->firstRow(), first);
                for (int r = 0; r < grid->visibleRows(); r += 4)
                    QVERIFY2(grid->model()->index(r, 0).data().toInt() == numAtOnServer(first + r),
                             qPrintable(QStringLiteral("%1: position %2").arg(when).arg(first + r)));
            }
            QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(grid->currentRow(), total - 1);
            QCOMPARE(tableNum(), numAtOnServer(total - 1));
        };
        expectFar("at first");
        testdb::adminSql(kDb, QStringLiteral("DELETE FROM servizi WHERE num BETWEEN %1 AND %2 OR num BETWEEN %3 AND %4;")
                                  .arg(numAt(1000))
                                  .arg(numAt(1099))
                                  .arg(numAt(4500))
                                  .arg(numAt(4549)));
        testdb::adminSql(kDb, "INSERT INTO servizi (num,tipo,cliente,stato,luogo,luogo_citta,motivo,autista,centralino,km,"
                              "mezzo,bolla,data_serv,ora_serv,ora_fine) SELECT 90000 + seq,'TRASPORTO','PRIVATO','REGOLARE',"
                              "'VIA','LORMEZZO (LZ)','MOTIVO','B','C',1,'AMB1','0','2026-12-01','10.00','11.00' "
                              "FROM seq_1_to_30;");
        testdb::adminSql(kDb, QStringLiteral("UPDATE servizi SET num = 1 WHERE num = %1;").arg(numAt(2000)));
        // Shown again, as the list is at its next opening.
        model->refresh();
        expectFar("after another workstation's changes");
        bar()->setValue(2000 - 100);
        QCOMPARE(grid->model()->index(0, 0).data().toInt(), 1);
    }

    void registerShorterThanTheScreen_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("five") << 5;
    }
    void registerShorterThanTheScreen()
    {
        QFETCH(int, rows);
        open(rows);
        QVERIFY(grid->visibleRows() > rows);
        QCOMPARE(bar()->maximum(), 0);
        expectShown(0, rows);
        wheel(grid.get(), 3);
        QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(grid.get(), Qt::Key_PageDown);
        expectShown(0, rows);
        if (rows > 0)
            expectCurrent(rows - 1);
        QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
        if (rows > 0)
            expectCurrent(0);
    }

    void resizeChangesTheWindowRows()
    {
        open(kRows, QSize(400, 300));
        const int small = grid->visibleRows();
        grid->scrollToRow(100, QAbstractItemView::PositionAtTop);
        grid->setCurrentRow(100 + small - 1, 2); // on the last row shown
        grid->resize(400, 600);
        QTRY_VERIFY(grid->visibleRows() > small + 10);
        const int large = grid->visibleRows();
        QCOMPARE(grid->model()->rowCount(), large + 1);
        QCOMPARE(grid->verticalHeader()->count(), large + 1);
        QCOMPARE(bar()->pageStep(), large);
        QCOMPARE(bar()->maximum(), kRows - large);
        expectShown(100, kRows);
        expectCurrent(100 + small - 1);
        // Smaller again with the current row at the bottom: the rows move up to keep it on screen.
        grid->setCurrentRow(100 + large - 1, 2);
        grid->resize(400, 300);
        QTRY_COMPARE(grid->visibleRows(), small);
        QCOMPARE(grid->model()->rowCount(), small + 1);
        expectCurrent(100 + large - 1);
        QCOMPARE(grid->currentIndex().column(), 2);
        expectShown(100 + large - small, kRows);
        // Scrolled away from it, a resize leaves the rows where they are.
        bar()->setValue(200);
        grid->resize(400, 250);
        QTRY_VERIFY(grid->visibleRows() < small);
        expectShown(200, kRows);
        QCOMPARE(tableNum(), numAt(100 + large - 1));
        bar()->setValue(kRows);
        expectShown(kRows - grid->visibleRows(), kRows);
    }
};

QTEST_MAIN(TstWindowedGrid)
#include "tst_windowedgrid.moc"
