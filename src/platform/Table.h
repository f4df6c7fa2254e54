#pragma once

#include "platform/Dataset.h"

namespace platform {

// One table with a fixed column list and an order. Large tables can be read in windows by key.
class Table : public Dataset {
    Q_OBJECT
public:
    Table(Connection *conn, const QString &name, const TableDef &def, QObject *parent = nullptr);

    const TableDef &tableDef() const { return def_; }
    void setOrderBy(const QStringList &cols) { orderBy_ = cols; }
    // Reads `n` rows at a time in key order instead of the whole table.
    void setWindow(int n) { window_ = n; }
    // A dataset that a form only inserts into reads nothing when it opens.
    void setFetchOnOpen(bool on) { fetchOnOpen_ = on; }

    // Reads the current row again from the server, so that an edit starts from what is stored
    // now and not from what was read earlier. A row holding a cached change of its own keeps it
    // (Same). A row gone from the server leaves the rows, the table read again around its key.
    enum class ReadAgain { Same, Changed, Gone };
    ReadAgain readCurrentAgain();

protected:
    QList<RowPtr> fetch(const Fetch &f) override;
    bool windowed() const override { return window_ > 0 && keyIndex() >= 0 && !hasMaster(); }
    int windowSize() const override { return window_; }
    bool fetchOnOpen() const override { return fetchOnOpen_; }
    int serverCount() const override;
    void prepareOpen() override;
    QVariant locateOnServer(const QStringList &fields, const QVariantList &values, const LocateOptions &o) override;
    QList<RowPtr> fetchFromFirstMatch(const QStringList &fields, const QVariantList &values,
                                      const LocateOptions &o) override;
    QString updateTableName() const override { return def_.name; }

private:
    QString columnList() const;
    // The condition of a locate on `names`, its values appended to `vals`.
    QString matchCondition(const QStringList &names, const QVariantList &values, const LocateOptions &o,
                           QVariantList &vals) const;
    QString orderClause(bool descending) const;
    TableDef def_;
    QStringList orderBy_;
    int window_ = 0;
    bool fetchOnOpen_ = true;
};

} // namespace platform
