#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

class QComboBox;

namespace platform {

class Dataset;

// The list of a lookup as one model that every combo box showing that list shares: a view over
// the list dataset's loaded rows, not a copy of them. A row shows its list column trimmed and
// gives its key column in Qt::UserRole; a key finds its row without a scan. The owner of a list
// that many forms show (the active staff) makes one; the binder then uses it for every lookup on
// that list with the same key and shown columns.
class LookupModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Child of `list`: it lives as long as the dataset and follows its rows.
    LookupModel(Dataset *list, const QString &keyField, const QString &listField);

    // The model made for `list` with these key and shown columns (compared without regard to
    // case); null when its owner made none.
    static LookupModel *of(const Dataset *list, const QString &keyField, const QString &listField);

    Dataset *dataset() const { return list_; }
    const QString &keyField() const { return keyField_; }
    const QString &listField() const { return listField_; }
    // The width of the shown column in characters (0 when the list does not say).
    int listWidth() const;
    // Makes `combo` show this model: as wide as the shown column in the combo's font (narrower
    // where the form lacks room), whatever the rows hold, and a drop-down list that lays out only
    // the rows it shows.
    void showIn(QComboBox *combo);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The first row whose key reads as `key` does, blanks around and case apart; -1 when none
    // (or `key` is null).
    int rowOfKey(const QVariant &key) const;

private:
    void reset();
    int column(const QString &field) const;
    static QString normal(const QVariant &v);

    QPointer<Dataset> list_;
    QString keyField_, listField_;
    mutable QHash<QString, int> rows_; // key text -> first row, built at the first search
    mutable bool indexed_ = false;
    int count_ = 0; // the rows the views were last told of
};

} // namespace platform
