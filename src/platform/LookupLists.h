#pragma once

#include "platform/Errors.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class QComboBox;
class QWidget;

namespace platform {

class Connection;
class Dataset;

// The lookup lists that one window offers (vehicles, posts, hospitals, types, clients, crew) and
// the choices made from them. Other workstations change the lookup tables at any time, so:
// - readAgain(), run when the window opens, brings every list to the rows stored now: a small
//   table is simply read again (a list closed is opened); a list whose owner has a cheaper way
//   (the active staff follow their change log) is brought up to date by it; a list holding edits
//   of its own not yet stored (a settings page) is left as it is;
// - checkChoices(), run inside the save's transaction, refuses a value the operator chose from a
//   list when its row is no longer stored, and locks the rows it finds until the transaction ends,
//   so nobody renames or deletes them before the commit. Values not chosen from a list (presets,
//   typed text) are not its business.
// A window adds its lists and choices once, watches its list boxes (watch) and calls the two.
class LookupLists : public QObject {
    Q_OBJECT
public:
    explicit LookupLists(QObject *owner);

    // A list the window offers; `reader` replaces the plain re-read.
    void addList(Dataset *list, std::function<void()> reader = {});
    // The value under `key` (a list box's dataField, or the key given to watch) that, when the
    // operator chose it from a list, must still be stored in `table`.`column`. `value` gives what
    // the save would store now (null when nothing); `caption` names the field.
    void addChoice(const QString &key, const QString &caption, const QString &table, const QString &column,
                   std::function<QVariant()> value);
    // The same, for a field whose caption depends on the form's state (the service type's frame).
    void addChoice(const QString &key, std::function<QString()> caption, const QString &table, const QString &column,
                   std::function<QVariant()> value);
    // Every list box under `root` bound to a column (the properties listSource and dataField)
    // records what the operator chooses in it; call again for a frame put in later.
    void watch(QWidget *root);
    // The same for one box that is bound to no column, under `key`.
    void watch(QComboBox *box, const QString &key);
    // Forgets the choices made so far (a new record).
    void forgetChoices() { chosen_.clear(); }

    void readAgain() const;
    // Only those of `only` among the lists (a dialog that offers some of a form's lists).
    void readAgain(const QList<Dataset *> &only) const;
    // Throws StaleChoiceError for the first chosen value no longer stored; `button` is the caption
    // of the button that saves ("Registra", "Salva"), for the message.
    void checkChoices(Connection *db, const QString &button) const;

    // Whether a row of `table` holds these values (column, value), locking it until the current
    // transaction ends (outside one, a plain look).
    static bool stored(Connection *db, const QString &table, const QList<std::pair<QString, QVariant>> &values);
    // The operator's message for `value` of the field `caption` no longer stored.
    static QString staleMessage(const QString &caption, const QString &value, const QString &button);

private:
    struct List {
        QPointer<Dataset> list;
        std::function<void()> reader;
    };
    struct Choice {
        QString key;
        std::function<QString()> caption;
        QString table, column;
        std::function<QVariant()> value;
    };
    void record(QComboBox *box, const QString &key);

    QList<List> lists_;
    QList<Choice> choices_;
    QHash<QString, QVariant> chosen_; // by key in small letters: the last value chosen from a list
};

} // namespace platform
