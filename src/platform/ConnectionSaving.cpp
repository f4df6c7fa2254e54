// Connection: saving cached updates, and what a save does when the answer to its commit is lost.
#include "platform/Connection.h"

#include "platform/Dataset.h"
#include "platform/Errors.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace platform {

namespace {

// The table of the tokens that saves write (db/schema.sql).
const QString kTokenTable = QStringLiteral("salvataggi");

const QString kSaveUnknown = QStringLiteral(
    "Il collegamento con il server del database si è interrotto mentre il server confermava la registrazione: "
    "non è noto se i dati sono stati registrati. Quanto inserito è conservato: al prossimo salvataggio il "
    "programma controlla se i dati sono già registrati e non li registra due volte.");

} // namespace

// A save whose commit lost its answer: its token and what it wrote into each dataset's rows.
struct Connection::UnknownSave {
    QString token;
    QList<std::pair<QPointer<Dataset>, QList<AppliedRow>>> written;
};

bool Connection::tokenStored(const QString &token)
{
    // A locking read: while the lost transaction still holds its token the read waits for its end,
    // so a commit still under way on the server is not taken for one that never happened. A link
    // that died while the program waited (the server restarted) fails at once: the read is made
    // again on a new link, as the start of a transaction is.
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(db());
        QElapsedTimer started;
        started.start();
        if (q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE token = ? LOCK IN SHARE MODE").arg(kTokenTable))) {
            q.addBindValue(token);
            if (q.exec())
                return q.next() && q.value(0).toInt() > 0;
        }
        const QSqlError e = q.lastError();
        if (attempt == 0 && started.elapsed() < 1000 && noteFailure(e))
            continue;
        throwFailure(e);
    }
}

void Connection::forgetToken(const QString &token)
{
    // The token has served once the outcome is known. Tokens left behind (a program closed before
    // its check, a broken link here) go once older than any check still to come can be: a program
    // checks at its next save, which an operations room makes within hours, not a week.
    try {
        execute(QStringLiteral("DELETE FROM %1 WHERE token = ? OR creato < NOW() - INTERVAL 7 DAY").arg(kTokenTable),
                {token});
    } catch (const DbError &) {
    }
}

void Connection::settleUnknownSave()
{
    if (!unknownSave_)
        return;
    bool stored = false;
    try {
        stored = tokenStored(unknownSave_->token);
    } catch (const ConnectionLostError &) {
        throw CommitUnknownError(kSaveUnknown); // still unknown: the check is made again next time
    }
    const std::shared_ptr<UnknownSave> save = std::move(unknownSave_);
    if (!stored) {
        for (const auto &[ds, rows] : save->written)
            if (ds)
                ds->dropUnsettled();
        return; // the server rolled it back: the caches still hold every change
    }
    for (const auto &[ds, rows] : save->written)
        if (ds)
            ds->confirmApplied(rows);
    forgetToken(save->token);
}

void Connection::applyUpdates(const QList<Dataset *> &datasets, const std::function<void()> &inside)
{
    settleUnknownSave();
    bool pending = bool(inside);
    for (Dataset *ds : datasets)
        pending = pending || ds->updatesPending() || ds->isEditing();
    if (!pending)
        return;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    startTransaction();
    try {
        if (inside)
            inside();
        for (Dataset *ds : datasets)
            ds->applyUpdates();
        execute(QStringLiteral("INSERT INTO %1 (token) VALUES (?)").arg(kTokenTable), {token});
        commit();
    } catch (const CommitUnknownError &) {
        rollback();
        auto save = std::make_shared<UnknownSave>();
        save->token = token;
        for (Dataset *ds : datasets) {
            save->written.append({QPointer<Dataset>(ds), ds->appliedRows()});
            ds->undoApply();
            ds->holdUnsettled();
        }
        unknownSave_ = save;
        throw CommitUnknownError(kSaveUnknown);
    } catch (...) {
        rollback();
        for (Dataset *ds : datasets)
            ds->undoApply();
        throw;
    }
    for (Dataset *ds : datasets)
        ds->commitUpdates();
    forgetToken(token);
}

QList<RefusedChange> Connection::applyUpdatesDroppingRefused(const QList<Dataset *> &datasets,
                                                            const std::function<void()> &inside)
{
    QList<RefusedChange> refused;
    for (;;) {
        try {
            applyUpdates(datasets, inside);
            break;
        } catch (const RecordChangedError &) {
            RefusedChange c;
            for (Dataset *ds : datasets)
                if (!c.dataset)
                    c = ds->dropRefusedChange();
            if (!c.dataset)
                throw;
            refused.append(c); // each round drops one change: the loop ends
        }
    }
    // Rows changed elsewhere are shown as the server has them now.
    QList<Dataset *> reread;
    for (const RefusedChange &c : refused)
        if (!c.goneElsewhere && !reread.contains(c.dataset))
            reread.append(c.dataset);
    for (Dataset *ds : reread)
        if (ds->isActive())
            ds->refresh();
    return refused;
}

} // namespace platform
