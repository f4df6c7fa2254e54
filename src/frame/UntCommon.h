#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace frame {

// A Yes/No question; true only for Yes (Escape or closing the box is No).
bool AskConfirmation(const QString &question);
// "Spiacente! Funzionalità ancora non implementata."
void ShowNotImplemented();
// Retitles the main window's selected tab: " " + acronym + vehicle + "  (" + number + ")".
void SetTabCaption(const QString &vehicle, const QString &number);
QString CapitalizeWords(const QString &text, bool firstOnly);

struct Coordinates {
    QString name, latitude, longitude;
};
// Latitude and longitude of the first row of `table` whose `keyColumn` equals `name`. The table
// and column are fixed by the caller, never typed by the operator; the name is a bound value.
Coordinates GetCoordinates(const QString &table, const QString &keyColumn, const QString &name);

// Fills the map menus with the standby posts and the hospitals, names capitalised (an "&" in a
// name shows as itself). Each item carries its name for GetCoordinates; `pick` runs on a click.
void FillMapMenus(QMenu *posts, QMenu *hospitals, const std::function<void(QAction *item, bool hospital)> &pick);

// One key of servizi.ini: absent key gives ""; without the file `value` keeps its prior value.
void ReadIniString(const QString &section, const QString &key, QString &value);
// Writes one key of servizi.ini; without the file nothing happens.
void WriteIniString(const QString &section, const QString &key, const QString &value);

// The path of a special folder (16: the user's desktop, or the home folder on an account without
// one); empty when unknown.
void GetSpecialFolderPath(int folder, QString &path);

// Section passwords: the table `password` keeps one row per section code ("GESTVOL", "ELSERV",
// "ADMIN", "SOCI") with the server's md5() of its password. Passwords reach the server only as
// bound values; the program keeps neither a password nor a digest.

// The section code of a caption of the change dialog ("Gestione Personale", "Elenco Servizi",
// "Configurazioni e Manutenzione", "Esportazione Soci"); another caption leaves `code` as it was.
void SectionToPasswordCode(const QString &caption, QString &code);
// True when exactly one row of `section` holds md5(`password`).
bool CheckPassword(const QString &password, const QString &section);
// Stores md5(`newPassword`) for `section`, then checks it back.
bool ChangePassword(const QString &newPassword, const QString &section);

} // namespace frame
