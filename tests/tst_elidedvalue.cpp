// Values wider than their box, as the operator sees them: drawn from their start, elided at their
// end, whole on hover; a value that only just fits is drawn whole from its first letter.
#include "ReadableKit.h"
#include "platform/ElidedValue.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>

using platform::ElidedValue;

namespace {
const QString kTown = QStringLiteral("SAN QUIRICO DI VALLEMORTA (LZ)");

// The first `columns` columns of pixels of `w` as drawn.
QImage leftPart(QWidget *w, int columns)
{
    return w->grab().toImage().copy(0, 0, columns, w->height()).convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TstElidedValue : public QObject {
    Q_OBJECT
    QWidget window;
    QLineEdit *wide = nullptr, *edit = nullptr, *other = nullptr;

    // `e` as wide as its room for text, plus `extra` pixels.
    void fitTo(QLineEdit *e, const QString &text, int extra)
    {
        e->setText(text);
        e->setFixedWidth(e->width() - ElidedValue::room(e) + e->fontMetrics().horizontalAdvance(text) + extra);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        delete wide;
        delete edit;
        delete other;
        wide = new QLineEdit(&window);
        edit = new QLineEdit(&window);
        other = new QLineEdit(&window); // where the focus goes
        wide->setGeometry(0, 0, 600, 24);
        edit->setGeometry(0, 30, 100, 24);
        other->setGeometry(0, 60, 100, 24);
        edit->setToolTip("Inserire il comune");
        ElidedValue::install(edit);
        window.resize(640, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    // Too wide: drawn from its first letter, elided, whole on hover; while typed in, the edit's own.
    void tooWideIsElidedAtItsEnd()
    {
        wide->setText(kTown);
        fitTo(edit, kTown, -40);
        const QString shown = ElidedValue::shownText(edit);
        QVERIFY2(shown.endsWith(QChar(0x2026)) && kTown.startsWith(shown.chopped(1)), qPrintable(shown));
        QCOMPARE(readable::hoverTip(edit), kTown);
        QCOMPARE(leftPart(edit, 40), leftPart(wide, 40).copy(0, 0, 40, edit->height()));
        edit->setFocus();
        QCOMPARE(ElidedValue::shownText(edit), kTown);
    }

    // Fits, or only just: drawn whole from its first letter, the box's own hint on hover.
    void justFittingShowsItsFirstLetter_data()
    {
        QTest::addColumn<int>("extra");
        QTest::newRow("exactly") << 0;
        QTest::newRow("one pixel more") << 1;
        QTest::newRow("plenty") << 30;
    }
    void justFittingShowsItsFirstLetter()
    {
        QFETCH(int, extra);
        wide->setText(kTown);
        fitTo(edit, kTown, extra);
        edit->setCursorPosition(kTown.size()); // as after a value is written into it
        QCOMPARE(ElidedValue::shownText(edit), kTown);
        QCOMPARE(readable::hoverTip(edit), QString("Inserire il comune"));
        QCOMPARE(leftPart(edit, 40), leftPart(wide, 40).copy(0, 0, 40, edit->height()));
    }
};

QTEST_MAIN(TstElidedValue)
#include "tst_elidedvalue.moc"
