#include "platform/LazyIconStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

using platform::LazyIconStyle;

// The style that reads standard pictures on first use shows exactly the base style's pictures.
class TstLazyIcons : public QObject {
    Q_OBJECT

    static QImage image(const QPixmap &p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); }

private slots:
    void initTestCase()
    {
        base_ = QStyleFactory::create(QApplication::style()->name());
        reference_ = QStyleFactory::create(QApplication::style()->name());
        QVERIFY(base_ && reference_);
        style_ = new LazyIconStyle(base_);
    }
    void cleanupTestCase()
    {
        delete style_;
        delete reference_;
    }

    void samePicturesAsTheBaseStyle_data()
    {
        QTest::addColumn<int>("picture");
        // Every picture the program uses (a button is laid out as if it had its picture before it
        // is read), and one more.
        using S = QStyle;
        for (S::StandardPixmap p :
             {S::SP_ArrowBack, S::SP_BrowserReload, S::SP_ComputerIcon, S::SP_DialogApplyButton, S::SP_DialogCancelButton,
              S::SP_DialogCloseButton, S::SP_DialogResetButton, S::SP_DialogSaveButton, S::SP_DirHomeIcon, S::SP_DirIcon,
              S::SP_DirLinkIcon, S::SP_DriveHDIcon, S::SP_DriveNetIcon, S::SP_FileDialogContentsView,
              S::SP_FileDialogDetailedView, S::SP_FileDialogInfoView, S::SP_FileDialogListView, S::SP_FileDialogNewFolder,
              S::SP_FileIcon, S::SP_MessageBoxCritical, S::SP_MessageBoxQuestion, S::SP_MessageBoxWarning,
              S::SP_TrashIcon, S::SP_MediaPlay})
            QTest::newRow(qPrintable(QString::number(int(p)))) << int(p);
    }
    void samePicturesAsTheBaseStyle()
    {
        QFETCH(int, picture);
        const auto sp = QStyle::StandardPixmap(picture);
        const QIcon lazy = style_->standardIcon(sp);
        const QIcon real = reference_->standardIcon(sp);
        QCOMPARE(lazy.isNull(), real.isNull());
        QCOMPARE(lazy.availableSizes(), real.availableSizes());
        for (int size : {16, 28, 32, 48}) {
            QCOMPARE(lazy.actualSize(QSize(size, size)), real.actualSize(QSize(size, size)));
            QCOMPARE(image(lazy.pixmap(size, size)), image(real.pixmap(size, size)));
            QCOMPARE(image(lazy.pixmap(size, size, QIcon::Disabled)), image(real.pixmap(size, size, QIcon::Disabled)));
            // At a device pixel ratio of 2, as on a dense screen.
            QCOMPARE(image(lazy.pixmap(QSize(size, size), 2.0)), image(real.pixmap(QSize(size, size), 2.0)));
        }
        // Drawn by a painter, as a button draws it.
        QImage a(40, 40, QImage::Format_ARGB32), b(40, 40, QImage::Format_ARGB32);
        a.fill(Qt::white);
        b.fill(Qt::white);
        {
            QPainter pa(&a), pb(&b);
            lazy.paint(&pa, QRect(4, 4, 32, 32));
            real.paint(&pb, QRect(4, 4, 32, 32));
        }
        QCOMPARE(a, b);
        // A copy of the icon (as a button keeps) is the same picture.
        const QIcon copy = lazy;
        QCOMPARE(image(copy.pixmap(24, 24)), image(real.pixmap(24, 24)));
    }

    // A button given the icon shows it: the icon stays valid as long as the style lives.
    void buttonShowsThePicture()
    {
        QToolButton b;
        b.setIcon(style_->standardIcon(QStyle::SP_DialogSaveButton));
        QVERIFY(!b.icon().isNull());
        QCOMPARE(image(b.icon().pixmap(28, 28)), image(reference_->standardIcon(QStyle::SP_DialogSaveButton).pixmap(28, 28)));
    }

private:
    QStyle *base_ = nullptr;
    QStyle *reference_ = nullptr;
    LazyIconStyle *style_ = nullptr;
};

QTEST_MAIN(TstLazyIcons)
#include "tst_lazyicons.moc"
