#pragma once

#include <QApplication>
#include <QTableView>
#include <QTest>

namespace testdb {

// Types into the cell (row, column) of a grid as the operator does: a click, the keys, Enter.
inline void typeInCell(QTableView *grid, int row, int column, const QString &text)
{
    grid->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(grid->window()));
    const QModelIndex at = grid->model()->index(row, column);
    grid->scrollTo(at);
    if (grid->currentIndex() != at) // a click on the current cell would start an editor of its own
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    grid->setFocus();
    QTest::keyClicks(grid, text.left(1)); // opens the cell's editor, which takes the rest
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace testdb
