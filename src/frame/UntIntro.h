#pragma once

#include <QPixmap>
#include <QWidget>

namespace Ui {
class TFrmIntro;
}
class QLabel;
class QProgressBar;
class QTimer;

namespace frame {

// The start-up picture shown by the splash and the about box (500 by 300).
QPixmap startupPicture(const QSize &size = QSize(500, 300));
// Fills `w` with `colour`; draws its text in `colour`.
void setBackground(QWidget *w, const QColor &colour);
void setTextColour(QWidget *w, const QColor &colour);

// The splash window: the start-up picture, the version and a progress bar. It closes itself
// 5000 ms after its creation (once the event loop runs) or on a click on the picture, and is
// released after closing.
class TFrmIntro : public QWidget {
    Q_OBJECT
public:
    explicit TFrmIntro(QWidget *parent = nullptr);
    ~TFrmIntro() override;

    QWidget *Panel1;
    QLabel *Image1;
    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QTimer *Timer1;

    // Sets the progress and repaints at once; does nothing once the splash has closed.
    void SplashUpdate(unsigned char percent);
    bool isClosed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Timer1Timer();
    void Image1Click();
    Ui::TFrmIntro *ui;
    bool closed_ = false;
};

extern TFrmIntro *FrmIntro;

} // namespace frame
