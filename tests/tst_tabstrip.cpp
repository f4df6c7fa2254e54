#include "platform/TabStrip.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using platform::TabStrip;

class TstTabStrip : public QObject {
    Q_OBJECT

    static QString caption(int i) { return QStringLiteral("Nuova Missione (%1)").arg(360 + i); }

private slots:
    // Fourteen services at the width the main window leaves at 1024 pixels: every tab is in
    // sight, whole, and none covers another; the strip is as tall as its rows.
    void manyTabsWrapIntoRowsAllInSight()
    {
        QWidget page;
        auto *lay = new QVBoxLayout(&page);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *tabs = new TabStrip;
        lay->addWidget(tabs);
        lay->addStretch();
        tabs->addTab(QStringLiteral("Principale"));
        for (int i = 1; i <= 14; ++i)
            tabs->addTab(caption(i));
        page.resize(807, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QVERIFY(tabs->rowCount() > 1);
        QCOMPARE(tabs->height(), tabs->rowCount() * tabs->tabRect(0).height());
        const QFontMetrics fm(tabs->font());
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            QVERIFY2(tabs->rect().contains(r), qPrintable(tabs->tabText(i)));
            QVERIFY2(r.width() > fm.horizontalAdvance(tabs->tabText(i)), qPrintable(tabs->tabText(i)));
            for (int j = i + 1; j < tabs->count(); ++j)
                QVERIFY(!r.intersects(tabs->tabRect(j)));
            QCOMPARE(tabs->tabAt(r.center()), i);
        }
        // Wider: fewer rows; the strip follows.
        const int rows = tabs->rowCount();
        page.resize(1383, 600);
        QTRY_VERIFY(tabs->rowCount() < rows);
        QCOMPARE(tabs->height(), tabs->rowCount() * tabs->tabRect(0).height());
    }

    // The interface of a tab bar: index, caption, current and its change signal.
    void selectingAndRemoving()
    {
        TabStrip tabs;
        QSignalSpy changed(&tabs, &TabStrip::currentChanged);
        QCOMPARE(tabs.currentIndex(), -1);
        tabs.addTab(QStringLiteral("Principale"));
        QCOMPARE(tabs.currentIndex(), 0); // the first tab becomes current
        QCOMPARE(changed.size(), 1);
        for (int i = 1; i <= 3; ++i)
            tabs.addTab(caption(i));
        QCOMPARE(tabs.currentIndex(), 0);
        QCOMPARE(changed.size(), 1);
        tabs.resize(600, 100);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));

        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());
        QCOMPARE(tabs.currentIndex(), 2);
        QCOMPARE(changed.last().at(0).toInt(), 2);
        tabs.setFocus();
        QTest::keyClick(&tabs, Qt::Key_Right);
        QCOMPARE(tabs.currentIndex(), 3);
        QTest::keyClick(&tabs, Qt::Key_Right); // the last stays
        QCOMPARE(tabs.currentIndex(), 3);
        QTest::keyClick(&tabs, Qt::Key_Home);
        QCOMPARE(tabs.currentIndex(), 0);

        tabs.setTabText(1, QStringLiteral(" PAAMB1  (361)"));
        QCOMPARE(tabs.tabText(1), QStringLiteral(" PAAMB1  (361)"));
        QVERIFY(tabs.tabRect(1).width() > tabs.fontMetrics().horizontalAdvance(tabs.tabText(1)));

        // Removing the current tab selects the one that takes its place; a tab before it keeps
        // the same tab current.
        tabs.setCurrentIndex(2);
        changed.clear();
        tabs.removeTab(2);
        QCOMPARE(tabs.count(), 3);
        QCOMPARE(tabs.currentIndex(), 2);
        QCOMPARE(tabs.tabText(2), caption(3));
        QCOMPARE(changed.size(), 1);
        tabs.removeTab(0);
        QCOMPARE(tabs.currentIndex(), 1);
        QCOMPARE(tabs.tabText(1), caption(3));
        tabs.removeTab(1);
        tabs.removeTab(0);
        QCOMPARE(tabs.currentIndex(), -1);
        QCOMPARE(changed.last().at(0).toInt(), -1);

        // A blocked strip changes without a signal, as the main window selects from the program.
        tabs.addTab(QStringLiteral("a"));
        tabs.addTab(QStringLiteral("b"));
        changed.clear();
        {
            const QSignalBlocker block(&tabs);
            tabs.setCurrentIndex(1);
        }
        QCOMPARE(tabs.currentIndex(), 1);
        QVERIFY(changed.isEmpty());
    }

    // A caption wider than the whole strip is the only one shortened, and stays in the strip.
    void captionWiderThanTheStrip()
    {
        TabStrip tabs;
        tabs.addTab(QString(200, u'M'));
        tabs.addTab(QStringLiteral("b"));
        tabs.resize(300, 50);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QCOMPARE(tabs.tabRect(0).width(), 300);
        QCOMPARE(tabs.rowCount(), 2);
        QVERIFY(tabs.rect().contains(tabs.tabRect(1)));
    }
};

QTEST_MAIN(TstTabStrip)
#include "tst_tabstrip.moc"
