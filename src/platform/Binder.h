#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

class DataSource;
class Dataset;
class LookupModel;

// Wires the data-aware controls of a form to datasets. A control says it is bound with dynamic
// properties set in its .ui file:
//   dataSource  name of a DataSource of the data module (e.g. "DsrServizi")
//   dataField   the column it shows and edits
//   listSource, keyField, listField   a lookup: the list's rows fill a combo box, the key is stored
//               (a list with a shared LookupModel is shown through it instead of copied)
//   charCase    "upper" turns typed text to upper case
//   editMask    an edit mask in the "!90:00;1;_" form; the ':' of a time is typed as '.'
//               (a time column refuses hours past 23 and minutes past 59, as it refuses a bad number)
//   maxLength   (the edit's own) when set, the edit accepts that many characters; otherwise
//               the column's width (WidthLimit): a full edit refuses the next key
//   valueChecked, valueUnchecked   what a check box stores ("True"/"False" by default)
// Typing into a control puts its dataset in edit state (when its data source allows it) and
// writes the column at once; moving, posting or cancelling shows the row's values again. Text
// that its column refuses (a number or date not yet whole, or wrong) stays in the edit and is
// held by the row, which is then not posted; its message is shown when the edit is left. An edit
// shows its column's edit format while it has the focus and the display format otherwise.
// Edits are read-only while their data is closed or read-only, or when the form makes them so.
class Binder : public QObject {
    Q_OBJECT
public:
    // Binds every control under `root` to the data sources that are children of `module`.
    // Controls naming a data source that the module lacks are left alone.
    static Binder *bind(QWidget *root, QObject *module);

    Binder(QWidget *root, QObject *module);
    void rebind(); // after a dataset re-opened with other fields
    void refreshAll();

    // Converts an edit mask of the form "!90:00;1;_" to the equivalent Qt input mask.
    static QString toInputMask(const QString &editMask);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QPointer<QWidget> widget;
        QPointer<DataSource> source;
        QString field;
        QPointer<DataSource> list;
        QString keyField, listField;
        bool upper = false;
        bool fixedReadOnly = false; // read-only in the form itself, whatever the data allows
        QString checked = QStringLiteral("True"), unchecked = QStringLiteral("False");
    };
    void attach(Binding &b);
    // One connection per dataset for all the controls on it, not one per control: a frame binds
    // about a hundred controls to the service's row. Each signal shows again, in their order and
    // each once, the bindings on `ds` (watch) or listing its rows (watchList).
    void watch(Dataset *ds);
    void watchList(Dataset *list);
    void show(const Binding &b);
    void fillList(const Binding &b);
    // Writes `v` into the bound column. A value the column refuses is held as the operator's
    // text; unless `quiet`, its message is shown and a line edit keeps the focus.
    void write(const Binding &b, const QVariant &v, bool quiet = false);
    bool isTextColumn(const Binding &b) const;
    // A lookup that stores the text it shows (its key is its shown column).
    static bool storesShownText(const Binding &b);
    Dataset *datasetOf(const Binding &b) const;
    // The model shared by every lookup on the list of `b`, when the list's owner made one.
    LookupModel *sharedList(const Binding &b) const;

    QPointer<QWidget> root_;
    QPointer<QObject> module_;
    QList<Binding> bindings_;
    QList<Dataset *> watched_, watchedLists_;
    int updating_ = 0;
};

} // namespace platform
