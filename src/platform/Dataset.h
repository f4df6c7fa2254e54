#pragma once

#include "platform/Field.h"
#include "platform/FieldDef.h"
#include "platform/SqlText.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QSqlQuery;

namespace platform {

class Connection;
class FieldGridModel;

enum class DsState { Inactive, Browse, Edit, Insert };

// How an applied update or deletion finds its row on the server.
enum class UpdateMode {
    WhereKey,     // the key columns only
    WhereChanged, // the key plus the old values of the columns that changed
    WhereAll,     // the old values of every column (for results without a key)
};

enum class RowStatus { Unmodified, Modified, Inserted, Deleted };

struct RowData {
    QVector<QVariant> values;
    QVector<QVariant> orig; // as read from the server (or as last applied)
    RowStatus status = RowStatus::Unmodified;
    bool byKey = false; // found by its key alone, whatever the update mode
};
using RowPtr = std::shared_ptr<RowData>;

class Dataset;

// A cached change as an apply wrote it: the row, its values then (server keys read back included)
// and what the change was.
struct AppliedRow {
    RowPtr row;
    QVector<QVariant> values;
    RowStatus status = RowStatus::Unmodified;
};

// A cached change that the server refused because another workstation had changed or deleted its
// row, once dropped from its dataset's cache.
struct RefusedChange {
    Dataset *dataset = nullptr;
    QVector<QVariant> values;  // the row as it was read, which names it for the operator
    bool deletion = false;     // the change was a deletion
    bool goneElsewhere = false; // the server no longer has the row
};

struct LocateOptions {
    bool caseInsensitive = true;
    bool partialKey = false; // the value matches the leading part of the column
};

// Rows of a table or of a statement, with a current row, an edit buffer and, when cached, a cache of
// posted changes that waits for applyUpdates. The data layer never shows a dialog: it throws.
class Dataset : public QObject {
    Q_OBJECT
public:
    Dataset(Connection *conn, const QString &name, QObject *parent = nullptr);
    ~Dataset() override;

    Connection *connection() const { return conn_; }
    void setConnection(Connection *c) { conn_ = c; }

    // --- settings
    void setCachedUpdates(bool on) { cached_ = on; }
    bool cachedUpdates() const { return cached_; }
    void setUpdateMode(UpdateMode m) { updateMode_ = m; }
    UpdateMode updateMode() const { return updateMode_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool isReadOnly() const { return readOnly_; }
    void setKeyFields(const QStringList &k) { keyFields_ = k; }
    QStringList keyFields() const;
    int keyIndex() const; // the single key column used for windows, -1 when none
    // The detail follows the master's current row: rows whose detailField equals masterField.
    void setMaster(Dataset *master, const QString &masterField, const QString &detailField);
    Dataset *master() const { return master_; }

    // --- life
    void open();
    void close(); // runs beforeClose, which may refuse by throwing
    bool isActive() const { return state_ != DsState::Inactive; }
    DsState state() const { return state_; }
    bool isEditing() const { return state_ == DsState::Edit || state_ == DsState::Insert; }
    // Reads the rows again, keeping the current row by key where it still exists.
    void refresh();
    // Puts `rows` in place of the loaded rows, as refresh() would after reading them, in a dataset
    // read whole that holds no change of its own: for a list whose owner learns from the server
    // what changed in it without reading all of it again (rows of makeRow, or rows it had).
    void replaceRows(QList<RowPtr> rows);

    // --- navigation
    bool isEmpty() const { return rows_.isEmpty(); }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();
    void next();
    void prior();
    int recNo() const;       // 1-based position, -1 when unknown (a window of a large table)
    int recordCount() const; // rows of the whole dataset (a count on the server for a window)
    void forgetCount() { countCache_ = -1; } // a window counts on the server again when asked
    // The server's count of the rows, as another reader of the same rows has just read it: a
    // window then does not count them again until they change.
    void setServerCount(int n) { countCache_ = n; }
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions opt = {});
    bool locate(const QString &field, const QVariant &value, LocateOptions opt = {});

    // --- editing
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    bool modified() const { return bufModified_; }
    // A grid in which the operator types rows shows this dataset (its model tells, while it
    // lives). A new row into which nothing was typed is then dropped by post(), and so by any move
    // away from it, as grids drop it, instead of being stored empty.
    void addTypingGrid(FieldGridModel *model);
    // The row being inserted still holds what it started with (onNewRecord's values and the
    // master's key included): empty text typed counts as nothing, refused text as something.
    bool isBlankNewRow() const;
    // Text that a column of the row being edited refused (Field::setValue). post() refuses the
    // row with the first one's message until the text is replaced by a value or the edit ends.
    struct Refused {
        QString text;
        QString message;
    };
    const Refused *refusedAt(int index) const;
    bool hasRefusedText() const { return !refused_.isEmpty(); }
    // Throws FieldValueError with the first refusal's message (a save of several rows checks
    // each before it posts any).
    void checkRefused() const;

    // --- fields
    const QList<Field *> &fields() const { return fields_; }
    Field *findField(const QString &name) const;
    Field *fieldByName(const QString &name) const; // throws platform::Error when absent
    QVariant value(const QString &field) const { return fieldByName(field)->value(); }
    void setValue(const QString &field, const QVariant &v) { fieldByName(field)->setValue(v); }

    // --- cached updates
    bool updatesPending() const { return !pending_.isEmpty(); }
    int pendingCount() const { return pending_.size(); }
    const QList<RowPtr> &pendingRows() const { return pending_; } // cached changes, in order
    // Writes the cached changes with bound values in the caller's transaction. Rows are found as
    // the update mode says; a row that is not found fails with RecordChangedError. Server keys of
    // inserted rows are read back. On failure the cache is left as it was.
    virtual void applyUpdates();
    void undoApply();     // restores what an apply changed in the rows (keys read back)
    void commitUpdates(); // the applied changes become the rows' own; the cache empties
    void cancelUpdates(); // drops every cached change and shows the rows as read
    // The cached changes with their values as the last apply wrote them (before undoApply).
    QList<AppliedRow> appliedRows() const;
    // The cached changes were written by a transaction whose outcome is unknown: rows the operator
    // removes or cancels from now on are remembered until the outcome is known.
    void holdUnsettled();
    // True while changes of this dataset wait for the check of a save whose outcome is unknown.
    bool outcomeUnknown() const { return !unsettled_.isEmpty(); }
    // That transaction turned out stored: the changes it wrote leave the cache, as commitUpdates
    // would have done; a row changed again since stays pending with the stored values as its old
    // ones (and the server's key). What the operator undid since is undone on the server by the
    // next apply: a row inserted then removed or cancelled is deleted, a change cancelled is
    // written back as the row shows it (not when the rows were read again since).
    void confirmApplied(const QList<AppliedRow> &applied);
    // That transaction turned out not stored.
    void dropUnsettled();
    // After an apply that failed with RecordChangedError: drops the change that found no row. A row
    // still on the server shows its values as read; one gone from the server leaves the rows.
    RefusedChange dropRefusedChange();

    // --- rows as loaded (for grids)
    int loadedCount() const { return rows_.size(); }
    int currentIndex() const { return cur_; }
    QVariant loadedValue(int row, int col) const;
    RowStatus loadedStatus(int row) const;
    RowPtr loadedRow(int row) const { return row >= 0 && row < rows_.size() ? rows_[row] : RowPtr(); }
    // Rows of a result set with this dataset's fields, converted to their types.
    QList<RowPtr> readRows(QSqlQuery &q) const;
    // One row as read, from values in field order (missing ones null), converted as readRows does.
    RowPtr makeRow(const QVector<QVariant> &values) const;
    void moveTo(int row);
    bool canFetchMore() const { return active_window() && !eofLoaded_; }
    void fetchMore();

    // --- hooks: may throw (SilentAbort or an error) to stop the operation that called them
    std::function<void(Dataset &)> onNewRecord;
    std::function<void(Dataset &)> beforePost;
    std::function<void(Dataset &)> afterPost;
    std::function<void(Dataset &)> beforeDelete;
    std::function<void(Dataset &)> beforeClose;
    std::function<void(Dataset &)> beforeEdit;

    // Called by Field::setValue.
    void setBufferValue(int index, const QVariant &v);
    void holdRefused(int index, const QString &text, const QString &message);
    const QVariant &currentValue(int index) const;
    const QVariant &currentOldValue(int index) const;

signals:
    void stateChanged();
    void currentChanged();                     // the current row moved (or the rows were read again)
    void fieldChanged(const QString &field);   // a value of the current row changed
    void rowsReset();                          // the loaded rows changed as a whole
    void rowChanged(int row);                  // one loaded row changed (posted, cancelled)

protected:
    // What a subclass reads. `after`/`before` are key values for windows; `limit` 0 means all.
    struct Fetch {
        enum Kind { All, FromStart, After, Before, FromEnd, AtOrAfter } kind = All;
        QVariant key;
        int limit = 0;
    };
    virtual QList<RowPtr> fetch(const Fetch &f) = 0;
    virtual void prepareOpen() {}   // sets up the field list before the first fetch
    virtual bool windowed() const { return false; }
    virtual int windowSize() const { return 0; }
    virtual bool fetchOnOpen() const { return true; }
    virtual int serverCount() const { return rows_.size(); }
    virtual QVariant locateOnServer(const QStringList &, const QVariantList &, const LocateOptions &) { return {}; }
    // A window of rows from the first row on the server that matches, in key order; none when no
    // row matches. By default its key is located, then the window read.
    virtual QList<RowPtr> fetchFromFirstMatch(const QStringList &fields, const QVariantList &values,
                                              const LocateOptions &o);
    virtual QString updateTableName() const = 0;
    // Statements for one cached change; the default builds them for updateTableName().
    virtual void applyRow(const RowPtr &row);

    void setFieldDefs(const QList<FieldDef> &defs);
    QVariant masterValue() const;
    QString masterDetailField() const { return detailField_; }
    bool hasMaster() const { return master_ != nullptr; }
    bool active_window() const { return isActive() && windowed(); }
    QSqlQuery exec(const QString &sql, const QVariantList &values) const;

    Connection *conn_;

private:
    friend class Field;
    void load(const Fetch &f);
    void loadRows(const Fetch &f, QList<RowPtr> got); // rows fetched for `f` become the loaded rows
    void mergePending(QList<RowPtr> &rows, bool includeInserted) const;
    void setState(DsState s);
    void checkActive() const;
    void checkBrowse(); // posts a pending edit, as a move away from the row does
    bool fetchForward();
    bool fetchBackward();
    void trimWindow(bool dropFront);
    void masterMoved();
    void currentMoved(); // tells the views and the details that the current row moved
    void startInsert(int at);
    // Takes the loaded row `at` out of the rows. The current row stays the one it was; when it is
    // the row taken out, the next one takes its place (the one before when it was the last), read
    // from the server when the loaded window holds no more.
    void takeOutRow(int at);
    void checkRequired() const;
    bool dropsBlankNewRows() const;
    bool existsOnServer(const RowPtr &row) const;
    bool rowMatches(const RowPtr &r, const QVector<int> &idx, const QVariantList &values, const LocateOptions &o) const;

    bool cached_ = false;
    bool readOnly_ = false;
    UpdateMode updateMode_ = UpdateMode::WhereKey;
    QStringList keyFields_;
    Dataset *master_ = nullptr;
    QString masterField_, detailField_;
    QList<QPointer<Dataset>> details_;

    DsState state_ = DsState::Inactive;
    QList<Field *> fields_;
    QList<RowPtr> rows_;
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    bool bofLoaded_ = true, eofLoaded_ = true; // the loaded rows reach the start / end of the set
    QVector<QVariant> buf_;
    bool bufModified_ = false;
    QMap<int, Refused> refused_; // by field index: the first in column order is reported
    int insertPrevCur_ = -1;
    QVector<QVariant> newRowStart_; // the row being inserted as it started
    QList<QPointer<FieldGridModel>> typingGrids_;
    QList<RowPtr> pending_;
    QList<RowPtr> unsettled_, undone_; // written by a save of unknown outcome; undone since
    void noteUndone(const RowPtr &row);
    QList<std::pair<RowPtr, QVector<QVariant>>> applyUndo_;
    RowPtr conflictRow_; // the change of the last apply that found no row
    mutable int countCache_ = -1;
};

} // namespace platform

// The rest of the family, so that one include gives forms every kind of dataset.
#include "platform/DataSource.h"
#include "platform/Query.h"
#include "platform/Table.h"
