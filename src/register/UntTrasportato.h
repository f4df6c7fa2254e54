#pragma once

#include "platform/AutoComplete.h"
#include "platform/StringEnumerator.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class TFrmCaricato;
}
class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTableView;
class QToolButton;
class QPushButton;

namespace reg {

class TdmdServizi;

// What the operator did last in the transported-persons dialog: 3 nothing since it opened,
// 0 a new row started and not yet saved, undone or deleted, 1 Save, 2 Delete or Undo.
// Only 0 matters: it keeps the dialog open. One value for the process (the dialog is modal).
extern int TransportedEditState;

// The persons transported in the service being registered. Every change stays in the module's
// TblTrasport cache until the service form saves the service.
class TFrmCaricato : public QDialog {
    Q_OBJECT
public:
    TFrmCaricato(QWidget *owner, TdmdServizi *dm);
    ~TFrmCaricato() override;

    QLineEdit *edName;
    QLineEdit *edAddress;
    QLineEdit *edCAP;
    QLineEdit *edCity;
    QDateEdit *edBirthDate;
    QCheckBox *chkAssociate;
    QTableView *grdTransported;
    QToolButton *btnNew;
    QToolButton *btnDelete;
    QToolButton *btnUndo;
    QToolButton *btnSave;
    QPushButton *btnBack;

    QAction *acnNew;
    QAction *acnDelete;
    QAction *acnUndo;
    QAction *acnSave;
    QAction *acnBack;

    void FormShow();
    void FormClose();
    // Suggestions for `edit` from the distinct stored values of one trasport column.
    void Completamento(QLineEdit *edit, const QString &column);

    void acnNewExecute();
    void acnDeleteExecute();
    void acnUndoExecute();
    void acnSaveExecute();
    void acnBackExecute();
    // The enabling rules, run whenever the rows or their state change.
    void acnNewUpdate();
    void acnDeleteUpdate();
    void acnSaveUpdate(); // Save and Undo

    // The suggestion objects of the edit prepared last (null once the dialog has closed).
    const std::shared_ptr<const QStringList> &suggestionList() const { return FStrings; }
    platform::AutoComplete *autoComplete() const { return FAutoComplete; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override; // Esc runs the back action, with its check

private:
    void updateActions();
    // Suggestions that cannot be read while the operator types are said on a line of the
    // dialog, once, and the typing goes on; the line goes when the server answers again.
    QList<platform::AutoComplete *> suggestionEdits() const;
    void suggestionsUnavailable(platform::AutoComplete *failed, const QString &reason);
    void suggestionsAvailable(platform::AutoComplete *answered);

    Ui::TFrmCaricato *ui;
    TdmdServizi *dmServizio;
    std::shared_ptr<const QStringList> FStrings;
    std::shared_ptr<platform::StringEnumerator> FEnumStrings;
    QPointer<platform::AutoComplete> FAutoComplete;
};

} // namespace reg
