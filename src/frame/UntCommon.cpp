/*
 * Gathers helpers for dialogs, captions, map menus, settings and section passwords. Those that
 * read tables or change a password do so through a ScratchQuery held for one block. The map menus
 * and the coordinate lookup are linked by the name stored in each menu item, and a password change
 * ends by running the ordinary password check. The settings helpers use ModServ without testing
 * it, so the data module must exist before they are called; the tab caption copes without it.
 */
#include "frame/UntCommon.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

namespace frame {

using namespace platform;

bool AskConfirmation(const QString &question)
{
    return messageDlg(question, MsgKind::Confirmation, mbYes | mbNo) == mbYes;
}

void ShowNotImplemented()
{
    messageDlg(QStringLiteral("Spiacente! Funzionalità ancora non implementata."), MsgKind::Warning, mbOK);
}

void SetTabCaption(const QString &vehicle, const QString &number)
{
    // Without the form or its tab control the call silently does nothing; without the data module
    // only the acronym is left out.
    if (!FrmAuto || !FrmAuto->TabControl1)
        return;
    platform::TabStrip *tabs = FrmAuto->TabControl1;
    const QString sigla = ModServ ? ModServ->SiglaAssociazione : QString();
    tabs->setTabText(tabs->currentIndex(), u' ' + sigla + vehicle + QStringLiteral("  (") + number + u')');
}

QString CapitalizeWords(const QString &text, bool firstOnly)
{
    // Only A-Z and a-z are converted, 32 code points apart; accented letters keep the case they
    // came in.
    auto lower = [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; };
    auto upper = [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; };
    QString out = text;
    for (QChar &c : out)
        c = lower(c);
    if (out.isEmpty())
        return out;
    out[0] = upper(out[0]);
    // Only a space starts a new word: "SANT'ANNA DI SOPRA" becomes "Sant'anna Di Sopra", or
    // "Sant'anna di sopra" with firstOnly.
    if (!firstOnly)
        for (int i = 1; i < out.size(); ++i)
            if (out[i - 1] == u' ')
                out[i] = upper(out[i]);
    return out;
}

Coordinates GetCoordinates(const QString &table, const QString &keyColumn, const QString &name)
{
    // Table and column names cannot be bound as parameters, so they are written into the statement
    // itself.
    ScratchQuery q(QStringLiteral("select latitudine, longitudine from %1 where %2 = :nome").arg(table, keyColumn));
    q->setParam(QStringLiteral("nome"), name);
    q->open();
    // When no row matches, the result still carries the name, with both coordinates empty.
    Coordinates c{name, {}, {}};
    if (!q->isEmpty()) {
        c.latitude = q->fieldByName(QStringLiteral("latitudine"))->asString();
        c.longitude = q->fieldByName(QStringLiteral("longitudine"))->asString();
    }
    return c;
}

void FillMapMenus(QMenu *posts, QMenu *hospitals, const std::function<void(QAction *item, bool hospital)> &pick)
{
    struct Source {
        const char *sql, *column;
        QMenu *menu;
        bool hospital;
    };
    const Source sources[] = {
        {"select colonnina from colonnine order by colonnina", "colonnina", posts, false},
        {"select ospedale from ospedali order by ospedale", "ospedale", hospitals, true},
    };
    for (const Source &s : sources) {
        ScratchQuery q(QString::fromLatin1(s.sql));
        q->open();
        for (q->first(); !q->eof(); q->next()) {
            const QString name = CapitalizeWords(q->fieldByName(QString::fromLatin1(s.column))->asString(), true);
            // "&" in a name is shown as itself, not as an access key; the name travels in the data.
            QAction *item = s.menu->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
            // The capitalised name is stored, not the spelling in the table, so a lookup with it
            // depends on the database comparing text without regard to case.
            item->setData(name);
            const bool hospital = s.hospital;
            // The handler runs long after this function has returned, so it holds its own copy of
            // pick rather than the reference.
            onTriggered(item, [item, hospital, pick] { pick(item, hospital); });
        }
    }
}

void ReadIniString(const QString &section, const QString &key, QString &value)
{
    const platform::IniFile ini(ModServ->IniFile);
    if (ini.exists())
        value = ini.readString(section, key, QString());
}

void WriteIniString(const QString &section, const QString &key, const QString &value)
{
    platform::IniFile(ModServ->IniFile).writeString(section, key, value);
}

void GetSpecialFolderPath(int folder, QString &path)
{
    // Cleared first, so a folder number other than 16 gives an empty path and not the caller's old
    // value.
    path.clear();
    if (folder == 16) {
        // A new account may have no desktop folder yet: files are then proposed in the home folder,
        // which exists.
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (path.isEmpty() || !QFileInfo(path).isDir())
            path = QDir::homePath();
    }
}

void SectionToPasswordCode(const QString &caption, QString &code)
{
    static const std::pair<QString, QString> sections[] = {
        {QStringLiteral("Gestione Personale"), QStringLiteral("GESTVOL")},
        {QStringLiteral("Elenco Servizi"), QStringLiteral("ELSERV")},
        {QStringLiteral("Configurazioni e Manutenzione"), QStringLiteral("ADMIN")},
        {QStringLiteral("Esportazione Soci"), QStringLiteral("SOCI")},
    };
    // The match is exact, including case, so a reworded caption in the dialog must be changed here
    // too.
    for (const auto &[text, section] : sections)
        if (caption == text) {
            code = section;
            return;
        }
}

// A null QString is bound as SQL NULL; an empty password must be digested like any other text.
static QString nonNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

bool CheckPassword(const QString &password, const QString &section)
{
    // Closed and cleared at once: the typed password does not stay behind in the shared query.
    ScratchQuery q(QStringLiteral("select * from password where password = md5(:password) and app = :app"));
    q->setParam(QStringLiteral("password"), nonNull(password));
    q->setParam(QStringLiteral("app"), nonNull(section));
    q->open();
    // A wrong password and an unknown section both give no row, hence false; duplicate matching
    // rows are refused as well.
    return q->recordCount() == 1;
}

bool ChangePassword(const QString &newPassword, const QString &section)
{
    {
        // The inner block ends this query before CheckPassword makes its own.
        ScratchQuery q(QStringLiteral("update password set password = md5(:password) where app = :app"));
        q->setParam(QStringLiteral("password"), nonNull(newPassword));
        q->setParam(QStringLiteral("app"), nonNull(section));
        q->execSql();
    }
    // An update that matches no row raises no SQL error; reading back turns a section without a
    // row into false.
    return CheckPassword(newPassword, section);
}

} // namespace frame
