/*
 * Keeps a window's lookup lists fresh and remembers what was picked from them. A pick in a watched
 * box lands in chosen_ under its key in small letters; at save time checkChoices() compares it
 * with the value about to be stored and asks the database only when the two still agree. A value
 * that is gone ends the check with an exception that carries the operator's message.
 */
#include "platform/LookupLists.h"

#include "platform/Connection.h"
#include "platform/Dataset.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

namespace platform {

namespace {
// Comparison form of a value: " Rossi " and "ROSSI" both become "rossi", so blanks around it or a
// change of case do not make a choice look replaced.
QString normal(const QVariant &v) { return v.toString().trimmed().toCaseFolded(); }
bool blank(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }
} // namespace

LookupLists::LookupLists(QObject *owner) : QObject(owner) { setObjectName(QStringLiteral("lookupLists")); }

void LookupLists::addList(Dataset *list, std::function<void()> reader)
{
    // The first entry for a dataset stays, with its reader; adding it again changes nothing.
    for (const List &l : lists_)
        if (l.list == list)
            return;
    lists_.append(List{list, std::move(reader)});
}

void LookupLists::addChoice(const QString &key, const QString &caption, const QString &table, const QString &column,
                            std::function<QVariant()> value)
{
    addChoice(key, [caption] { return caption; }, table, column, std::move(value));
}

void LookupLists::addChoice(const QString &key, std::function<QString()> caption, const QString &table,
                            const QString &column, std::function<QVariant()> value)
{
    choices_.append(Choice{key, std::move(caption), table, column, std::move(value)});
}

void LookupLists::watch(QWidget *root)
{
    for (QComboBox *box : root->findChildren<QComboBox *>()) {
        const QString key = box->property("dataField").toString();
        if (!key.isEmpty() && !box->property("listSource").toString().isEmpty())
            watch(box, key);
    }
}

void LookupLists::watch(QComboBox *box, const QString &key)
{
    // The activated signal comes from the operator's choice and not from setCurrentIndex(), so
    // values the program sets are not recorded. A box watched twice just records the same value
    // twice.
    connect(box, &QComboBox::activated, this, [this, box, key] { record(box, key); });
}

void LookupLists::record(QComboBox *box, const QString &key)
{
    const int i = box->currentIndex();
    if (i < 0)
        return;
    // The item's data is the stored key when the list has one; otherwise the shown text stands for
    // the value.
    const QVariant data = box->itemData(i);
    chosen_.insert(key.toLower(), blank(data) ? QVariant(box->itemText(i)) : data);
}

void LookupLists::readAgain() const
{
    QList<Dataset *> all;
    for (const List &l : lists_)
        all.append(l.list);
    readAgain(all);
}

void LookupLists::readAgain(const QList<Dataset *> &only) const
{
    for (const List &l : lists_) {
        // The pointer turns null when its dataset is destroyed, and the entry is then passed over.
        if (!l.list || !only.contains(l.list.data()))
            continue;
        // A reader takes precedence over everything else, so it also runs for a list that is
        // closed or being edited and has to cope with both.
        if (l.reader)
            l.reader();
        else if (!l.list->isActive())
            l.list->open();
        else if (!l.list->isEditing() && !l.list->updatesPending())
            l.list->refresh();
    }
}

void LookupLists::checkChoices(Connection *db, const QString &button) const
{
    // Choices are checked in the order they were added, and the first stale one stops the loop.
    for (const Choice &c : choices_) {
        const auto at = chosen_.constFind(c.key.toLower());
        if (at == chosen_.constEnd())
            continue;
        // If 12 was picked and the form now gives 15, the pick no longer counts and no query is
        // made; if it still gives 12, that row must exist.
        const QVariant now = c.value ? c.value() : QVariant();
        // Only a value the operator took from the list: one set since by other means is not.
        if (blank(now) || normal(now) != normal(*at))
            continue;
        if (!stored(db, c.table, {{c.column, now}})) {
            const QString caption = c.caption();
            throw StaleChoiceError(caption, staleMessage(caption, now.toString().trimmed(), button));
        }
    }
}

bool LookupLists::stored(Connection *db, const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    QString where;
    for (const auto &[column, value] : values) {
        // A null needs IS NULL, as "= ?" matches no row for it: a = 1 with b null gives "a = ? AND
        // b IS NULL", with one bound value.
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        where += value.isNull() ? column + QStringLiteral(" IS NULL") : column + QStringLiteral(" = ?");
    }
    QSqlQuery q(db->db());
    if (!q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1 LOCK IN SHARE MODE").arg(table, where)))
        db->throwFailure(q.lastError());
    // Nulls are skipped here as they were in the text, which keeps the bound values in step with
    // the question marks.
    for (const auto &[column, value] : values)
        if (!value.isNull())
            q.addBindValue(value);
    if (!q.exec())
        db->throwFailure(q.lastError());
    return q.next();
}

QString LookupLists::staleMessage(const QString &caption, const QString &value, const QString &button)
{
    // All three texts go to one arg() call, so a value that itself contains "%2" is shown as it is
    // and not filled in.
    return QStringLiteral("\"%1\" scelto in \"%2\" non esiste più: un'altra postazione lo ha modificato o "
                          "eliminato, quindi non è stato registrato nulla.\r\n\r\nGli elenchi ora mostrano i dati "
                          "registrati: scegliere di nuovo \"%2\" e premere \"%3\". Quanto inserito è conservato.")
        .arg(value, caption, button);
}

} // namespace platform
