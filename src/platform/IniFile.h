#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's settings file: sections in brackets and key=value lines, section and key
// names matched without regard to case. Reads never fail (a missing file reads as empty);
// writes change one key in place, keep every other line as it stands, and never create the file.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return path_; }
    bool exists() const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The value of the key, trimmed; `def` when the key is absent. A present empty key gives "".
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Every key=value line of the section in file order, as "key=value" (trimmed around the '=').
    QStringList readSectionValues(const QString &section) const;
    QStringList readSection(const QString &section) const; // key names only

    // Writes one key; returns false and writes nothing when the file does not exist.
    // Throws platform::Error when the file exists but cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value) const;

private:
    QStringList lines() const;
    QString path_;
};

// "True"/"False" in any letter case, or a number (0 false, any other true); anything else is a
// conversion failure (platform::Error with a message naming the text).
bool strToBool(const QString &text);
QString boolToStr(bool value);

} // namespace platform
