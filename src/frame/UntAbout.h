#pragma once

#include <QDialog>

namespace Ui {
class TfrmAbout;
}
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace frame {

// The about box: picture, version, licence text. Created once at start-up, shown modally.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
    ~TfrmAbout() override;

    QLabel *lblVersion;
    QPlainTextEdit *Memo1;
    QPushButton *Button1;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void FormCreate();
    Ui::TfrmAbout *ui;
    bool picturesRead_ = false;
};

extern TfrmAbout *frmAbout;

} // namespace frame
