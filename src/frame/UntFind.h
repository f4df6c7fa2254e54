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

// The SQL search: runs the query the operator types, as typed, with the program's connection
// settings and the data source's search account on a read-only link of its own (a statement that
// would change anything or take a lock is refused), and shows its rows and their count; the count
// goes with the rows when a statement fails or is stopped and when the window closes. While a
// statement runs the window repaints and Esc stops it; a large result then reaches the grid in
// steps, and its columns are sized on the rows in sight. The rows are held only while shown:
// "Pulisci" and closing the window empty the grid at once and give them back in the background.
// A statement longer than the server takes is not sent, and a paste that would make it so is
// refused. Created once at start-up, shown modally.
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
    void done(int r) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // The longest statement the server takes, in bytes.
    qint64 statementLimit();
    void runStatement();
    // Empties the grid and gives it a new row header: a header keeps room for every row it has
    // shown (some bytes a row, tens of megabytes after millions of rows) until it is replaced.
    void clearResult();
    void newRowHeader();

    Ui::TFrmFind *ui;
    platform::ResultSetModel *result_;
    qint64 statementLimit_ = 0; // read from the server once; 0 until then
};

extern TFrmFind *FrmFind;

} // namespace frame
