/*
 * Sends Alt+letter to a window of push buttons and counts the clicks. The handler is installed
 * once, while each test gets a new window that must be filled, shown and active before keys are
 * sent.
 */
#include "platform/InstantMnemonics.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Alt+letter clicks its button while the key is handled, not 100 ms later.
class TestMnemonics : public QObject {
    Q_OBJECT
    QWidget *window_ = nullptr;

    // The button is a child of the window, so cleanup() deletes it along with it.
    QPushButton *addButton(const QString &caption)
    {
        auto *b = new QPushButton(caption, window_);
        window_->layout()->addWidget(b);
        return b;
    }

    void show()
    {
        // Qt delivers shortcuts to the active window, so the tests wait for activation before
        // pressing a key.
        window_->show();
        QApplication::setActiveWindow(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }

private slots:
    void initTestCase() { platform::InstantMnemonics::install(); }

    void init()
    {
        window_ = new QWidget;
        new QVBoxLayout(window_);
    }

    void cleanup() { delete window_; }

    void clickedAtOnce()
    {
        QPushButton *persons = addButton(QStringLiteral("0 &Trasportati"));
        QPushButton *other = addButton(QStringLiteral("&Registra"));
        int clicks = 0, others = 0;
        connect(persons, &QPushButton::clicked, [&] { ++clicks; });
        connect(other, &QPushButton::clicked, [&] { ++others; });
        show();
        QTest::keyClick(window_, Qt::Key_T, Qt::AltModifier);
        // The count is read right after the key, so a click delivered later by a timer would still
        // be missing here and fail.
        QCOMPARE(clicks, 1); // no event loop turn in between
        QCOMPARE(others, 0);
        QVERIFY(!persons->isDown());
        QTest::qWait(150); // and never a second time when the animation would have ended
        QCOMPARE(clicks, 1);
    }

    void disabledOrAmbiguousNotClicked()
    {
        QPushButton *off = addButton(QStringLiteral("&Trasportati"));
        off->setEnabled(false);
        QPushButton *a = addButton(QStringLiteral("&Salva"));
        QPushButton *b = addButton(QStringLiteral("&Stampa"));
        int clicks = 0;
        // One counter serves the three buttons, so zero rules out a click on the disabled one and
        // on either sharing S.
        for (QPushButton *p : {off, a, b})
            connect(p, &QPushButton::clicked, [&] { ++clicks; });
        show();
        QTest::keyClick(window_, Qt::Key_T, Qt::AltModifier);
        QTest::keyClick(window_, Qt::Key_S, Qt::AltModifier);
        QTest::qWait(150);
        QCOMPARE(clicks, 0);
        // Two buttons share S: the letter moves the focus between them, as Qt does.
        QVERIFY(a->hasFocus() || b->hasFocus());
    }

    void checkableTakesFocusAndToggles()
    {
        QPushButton *edit = addButton(QStringLiteral("&Modifica"));
        edit->setCheckable(true);
        // Focus is given to another button first, so finding it on the checkable one proves the
        // key moved it.
        addButton(QStringLiteral("&Nuovo"))->setFocus();
        show();
        QTest::keyClick(window_, Qt::Key_M, Qt::AltModifier);
        QVERIFY(edit->isChecked());
        QVERIFY(edit->hasFocus());
    }
};

QTEST_MAIN(TestMnemonics)
#include "tst_mnemonics.moc"
