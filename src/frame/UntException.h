#pragma once

#include <QDialog>
#include <QList>

#include <exception>
#include <functional>

namespace platform {
struct RefusedChange;
}

namespace Ui {
class TFrmException;
}
class QPlainTextEdit;
class QPushButton;

namespace frame {

// The error dialog: a fixed explanation, and the failure's own message under "Details".
class TFrmException : public QDialog {
    Q_OBJECT
public:
    explicit TFrmException(QWidget *owner = nullptr);
    ~TFrmException() override;

    QPlainTextEdit *TextLabel;
    QPlainTextEdit *DetailsMemo;
    QPushButton *OkBtn;
    QPushButton *DetailsBtn;

    void SetDetailsVisible(bool show);
    bool detailsVisible() const { return DetailsVisible; }
    int expandedHeight() const { return ExpandedHeight; }
    int collapsedHeight() const { return CollapsedHeight; }

private:
    void FormCreate();
    void DetailsBtnClick();
    void resizeEvent(QResizeEvent *e) override;

    Ui::TFrmException *ui;
    int ExpandedHeight = 0;
    bool DetailsVisible = false;
    int CollapsedHeight = 0;
};

extern TFrmException *FrmException;

// The explanation of a failed write: "Registrazioni non avvenute per problemi nei database."
// and "Rivolgersi all' assistenza tecnica." on two lines (`crlf` for the members' save).
QString dbWriteFailureText(bool crlf = false);

// Shows a fresh error dialog owned by `owner` with `text` and the failure's message, then frees it.
void showErrorDialog(QWidget *owner, const QString &text, const QString &details);

// The error-dialog convention for a failed write: rolls back an open transaction of the main
// connection, shows the dialog, and ends the action with a silent abort. A save whose outcome is
// unknown (the answer to its commit lost) is not a failure: a warning says so in plain words.
[[noreturn]] void reportWriteFailure(QWidget *owner, const std::exception &e, const QString &text = dbWriteFailureText());

// The same for a save whose changes stay waiting for the next Salva or Annulla: the dialog says in
// plain words that they are kept and not yet stored, the failure's message under its details.
[[noreturn]] void reportKeptWriteFailure(QWidget *owner, const std::exception &e);

// Tells the operator in a warning which changes a save dropped because another workstation had
// changed or deleted their rows (`name` names a row: "la persona \"ROSSI\""), and whether the
// other changes were stored. Nothing when none was dropped.
void tellRefusedChanges(const QList<platform::RefusedChange> &refused,
                        const std::function<QString(const platform::RefusedChange &)> &name, bool othersWritten);

} // namespace frame
