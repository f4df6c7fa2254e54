#pragma once

#include "platform/Dataset.h"

namespace platform {

// Statements for the cached changes of a query, with :column (new value) and :OLD_column
// (value as read) parameters.
struct UpdateSql {
    QString modifySql, insertSql, deleteSql;
};

// A statement with named parameters (:name), read whole. Optionally editable: its changes are
// written to one table by generated statements, or by the update statements given.
class Query : public Dataset {
    Q_OBJECT
public:
    Query(Connection *conn, const QString &name, QObject *parent = nullptr);

    void setSql(const QString &sql);
    // Empties the statement and forgets its parameter values (a borrowed query keeps nothing).
    void clearSql();
    void addSql(const QString &line); // appends a line, like a statement built line by line
    const QString &sql() const { return sql_; }
    // When false the text is sent as it stands: no parameters are looked for in it.
    void setParamCheck(bool on) { paramCheck_ = on; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    QStringList paramNames() const;

    // Editing: changes go to `table` (key columns by setKeyFields, or the update mode WhereAll).
    void setUpdateTable(const QString &table) { updateTable_ = table; }
    void setUpdateSql(const UpdateSql &u) { updateSql_ = u; }
    // Widths and required flags for columns of the result, matched by name.
    void setFieldInfo(const QList<FieldDef> &defs) { fieldInfo_ = defs; }

    // Runs a statement that returns no rows; gives the affected row count.
    int execSql();

protected:
    QList<RowPtr> fetch(const Fetch &f) override;
    void prepareOpen() override;
    QString updateTableName() const override { return updateTable_; }
    void applyRow(const RowPtr &row) override;

private:
    QSqlQuery run() const;
    QString sql_;
    bool paramCheck_ = true;
    QList<std::pair<QString, QVariant>> params_;
    QString updateTable_;
    UpdateSql updateSql_;
    QList<FieldDef> fieldInfo_;
    bool prepared_ = false;
    std::shared_ptr<QSqlQuery> firstResult_;
};

} // namespace platform
