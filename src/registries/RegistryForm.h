#pragma once

#include "platform/Dataset.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QToolButton;

namespace platform {
class WindowedModel;
}

namespace Ui {
class RegistryForm;
}

namespace registries {

// What the staff, members and templates registries share: a form over one cursor of the main data
// module, with a "Dettagli" page (search line and the registry's own details) and an "Elenco" page
// (the list grid `DBGrid1`), six commands whose enabling follows the cursor's state, and changes
// that wait in the cursor's cache until Salva or Elimina writes the whole cache in one transaction.
//
// The frame comes from forms/RegistryForm.ui; a registry supplies only its own parts. Its
// constructor, after this one:
//   - names the window, the registry ("PERSONALE") and the search label (setCaptions), and says
//     how messages name one of its rows (setRowName: "la persona" and the name column);
//   - gives its details: a widget set up from the registry's own .ui, the containers that
//     EnableDetails/DisableDetails switch, and the first edit (setDetails); they are bound to the
//     main data module's data sources and to the data source this form makes for its cursor;
//   - gives the column that the search looks for (setSearchField) or overrides search();
//   - says how a new row starts (setNewRowAppended) and whether Enter in the search edit searches
//     (setSearchOnEnter);
//   - puts a model on `DBGrid1` (a list of many rows: useWindowedGrid first, then a
//     WindowedModel) and, when the list is not the cursor itself, overrides selectedKey() and
//     openList()/reopenList().
// The buttons sbNew, sbEdit, sbDel, sbundo, sbsave, sbExit carry the actions acnNew, acnModify,
// acnDelete, acnUndo, acnSave, acnClose (captions "Nuovo" ... "&Uscita"); a registry may recaption
// them (acnClose "&Close") or give acnSearch a caption. Window placement and sizes are the
// registry's own (in its constructor or showEvent).
// Hooks with the registry's own steps: fillDefaults (Nuovo), beforePostRow (Salva, before the
// row is posted), afterWrite (after a successful Salva or Elimina), afterUndo, detailsPageLeft.
// How a cached change finds its database row is the key mode given to the constructor: by key
// alone (the last write wins), by key and the old values of the changed columns, or by the old
// values of every column. A change whose row another workstation deleted, or changed where the
// mode looks, is dropped and the operator is told so in words (setRowName says how a row is
// named); the other changes are written. A save that fails otherwise keeps every cached change,
// and the next save writes each of them once, also after a commit whose answer was lost.
// Changes waiting in the cache (left by a move away from an edit, or kept by a save that failed)
// are named in `lblPending` and keep Salva and Annulla on; until they are stored or dropped no
// other row is started, changed or deleted, so that a save never writes them unseen with another
// row. A registry whose save writes more datasets than its cursor names them (cachedDatasets).
// Modifica reads the row again first: the edit starts from what is stored (shownRowGone when
// another workstation deleted it).
class RegistryForm : public QDialog {
    Q_OBJECT
public:
    // `table` is the main data module's cursor on the registry, opened and closed by the module;
    // `dataSourceName` names the form's own data source on it ("dtsVolunteer").
    RegistryForm(platform::Table *table, const QString &dataSourceName, platform::UpdateMode keyMode,
                 QWidget *parent = nullptr);
    ~RegistryForm() override;

    platform::Table *table() const { return table_; }

    // Draws once, in `style`, the pictures of the registries' commands as their buttons show them
    // (enabled and not): a picture is read from its files when first drawn, which would otherwise
    // fall on the first registry the operator opens.
    static void drawPicturesAhead(QStyle *style);
    // Lays out and paints `form` once off the screen, then frees it: the first window of its kind
    // pays for its widgets' styles, glyphs and code, which would otherwise fall on the operator's
    // first opening. Nothing is read from the server, nothing is shown.
    static void rehearse(std::unique_ptr<RegistryForm> form);

    // The commands; each runs as one action of the operator (its failure reported, never thrown).
    virtual void newRecord();    // Nuovo
    virtual void modifyRecord(); // Modifica
    virtual void deleteRecord(); // Elimina
    virtual void undoChanges();  // Annulla
    virtual void saveChanges();  // Salva
    virtual void exitForm();     // the exit button
    // The toolbar's handlers by the names the staff and templates registries give them.
    void sbNewClick() { newRecord(); }
    void sbEditClick() { modifyRecord(); }
    void sbDelClick() { deleteRecord(); }
    void sbundoClick() { undoChanges(); }
    void sbsaveClick() { saveChanges(); }
    void sbExitClick() { exitForm(); }
    virtual void search();       // the search button (and Enter in the search edit, where asked)
    void chooseFromList();       // double-click or Enter in the list
    void EnableDetails();
    void DisableDetails();
    virtual void LocateSelectedRow();
    void stateChange(); // the toolbar and the count follow the cursor's state
    // Whether the form holds an edit or changes not yet stored: it does not close then.
    virtual bool holdsPendingEdits() const;

    // The six toolbar buttons and the actions they carry.
    QToolButton *sbNew, *sbEdit, *sbDel, *sbundo, *sbsave, *sbExit;
    QAction *acnNew, *acnModify, *acnDelete, *acnUndo, *acnSave, *acnClose, *acnSearch;
    QLabel *tot;
    QLabel *lblPending; // the changes that wait for Salva or Annulla
    QLineEdit *edSearch;
    QTabWidget *PAGESOCI;
    QWidget *TabSoci, *tablista;
    QTableView *DBGrid1;
    platform::DataSource *dataSource() const { return source_; }

protected:
    void setCaptions(const QString &windowTitle, const QString &registryName, const QString &searchLabel);
    void setDetails(QWidget *details, const QList<QWidget *> &containers, QWidget *firstEdit);
    void setSearchField(const QString &field) { searchField_ = field; }
    void setNewRowAppended(bool append) { appendNew_ = append; }
    // How messages name a row of the registry: `noun` ("la persona") and the column that holds its name.
    void setRowName(const QString &noun, const QString &field)
    {
        rowNoun_ = noun;
        rowNameField_ = field;
    }
    // "la persona "ROSSI MARIO"": a row of a dataset that a save wrote, as messages name it.
    virtual QString rowName(const platform::RefusedChange &c) const;
    // The text of column `field` in the row as it was read, trimmed; empty when there is no such column.
    static QString readText(const platform::RefusedChange &c, const QString &field);
    // Tells the operator which changes were dropped because another workstation had changed or
    // deleted their rows, and whether the others were stored.
    void tellRefused(const QList<platform::RefusedChange> &refused, bool othersWritten);
    void setSearchOnEnter(bool on) { searchOnEnter_ = on; }
    QHBoxLayout *searchLine() const; // the search line, for a registry that adds its own controls
    QLabel *searchLabel() const;
    // Puts a windowed grid (platform::WindowedGrid) in place of `DBGrid1`, set up alike, before a
    // registry attaches a WindowedModel of many rows to it: the view then holds only the rows on
    // screen, so that showing the list costs as much whatever the number of rows.
    void useWindowedGrid();
    // The list of `DBGrid1` when it is not the cursor itself: a row chosen there that another
    // workstation has deleted is named to the operator (the list reads itself again).
    void setListModel(platform::WindowedModel *list);
    // Gives every line edit of `details` room for its column's width in characters (8 to 40 of
    // them; a masked edit, a date, ten digits). A registry then widens or narrows its own edits.
    void fitEditsToColumns(QWidget *details);
    // Runs `show` now and whenever the cursor moves, is read again or changes state: what a
    // registry shows beside its bound controls follows the current row.
    void followCurrentRow(const std::function<void()> &show);

    // The key of the row selected in the list, located exactly in the cursor by LocateSelectedRow.
    // By default the list is the cursor itself: the current row's key.
    virtual QVariant selectedKey() const;
    virtual void openList() {}   // when the form is shown: opens the list if it is not open
    virtual void reopenList() {} // after a successful Salva or Elimina
    virtual void fillDefaults() {}
    virtual void beforePostRow() {}
    virtual void afterWrite() { reopenList(); }
    virtual void afterDeleteWrite() { reopenList(); }
    virtual void afterUndo() {}
    virtual void detailsPageLeft() {}
    // After Modifica found the shown row deleted elsewhere (the cursor then stands on another).
    virtual void shownRowGone() { reopenList(); }
    // The datasets whose caches a save of this form writes.
    virtual QList<platform::Dataset *> cachedDatasets() const { return {table_.data()}; }
    // Changes posted into those caches and not yet written.
    bool changesWaiting() const;
    // Whether some of them belong to the row shown, which may then be changed again.
    virtual bool currentRowWaits() const;
    // Changes written by a save whose answer was lost wait for the check of the next save.
    virtual bool outcomeUnknown() const;
    // Shows "Dettagli" and the first inner page of the details (a tab widget among them).
    virtual void showDetailsPage();

    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override; // every way of closing: exit button, close box
    bool eventFilter(QObject *watched, QEvent *e) override;

    // Writes the cursor's cache in one transaction; on failure rolls back, shows the error
    // dialog owned by this form and ends the action silently, the cache kept. Gives the changes
    // dropped because their rows were changed or deleted elsewhere (for tellRefused), and whether
    // other changes were written.
    QList<platform::RefusedChange> writeCache(bool *othersWritten);

private:
    void setUpGrid();
    void readCurrentAgain(); // before Modifica
    void showWaiting();
    Ui::RegistryForm *ui;
    QPointer<platform::Table> table_;
    platform::DataSource *source_;
    QList<QPointer<QWidget>> containers_;
    QPointer<QWidget> details_, firstEdit_;
    QString searchField_;
    QString rowNoun_, rowNameField_;
    bool appendNew_ = false;
    bool searchOnEnter_ = true;
};

} // namespace registries
