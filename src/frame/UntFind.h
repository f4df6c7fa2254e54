#pragma once

#include <QDialog>

namespace Ui {
class TFrmFind;
}
class QLabel;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace platform {
class ResultSetModel;
}

namespace frame {

// The SQL search: runs the statement the operator types, as typed, on the program's connection
// and shows its rows and their count. Created once at start-up, shown modally.
class TFrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFind(QWidget *parent = nullptr);
    ~TFrmFind() override;

    QLabel *tot;
    QPlainTextEdit *SQL;
    QTableView *grdResult;
    QToolButton *btnExit;
    QToolButton *Pulisci;
    QToolButton *SpeedButton1;

    void btnExecuteClick();
    void btnClearClick();
    void btnExitClick();

    platform::ResultSetModel *result() const { return result_; }

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    Ui::TFrmFind *ui;
    platform::ResultSetModel *result_;
};

extern TFrmFind *FrmFind;

} // namespace frame
