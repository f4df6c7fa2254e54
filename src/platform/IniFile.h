#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's settings file: sections in brackets and key=value lines, section and key
// names matched without regard to case. Reads never fail (a missing file reads as empty);
// writes change one key in place, keep every other line as it stands, and never create the file.
// A file that is not valid UTF-8 was written on Windows in its Western code page: it is read as
// Windows-1252 and written back so, with its line ends and byte-order mark as they were.
class IniFile {
public:
    enum class Encoding { Utf8, Windows1252 };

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

    // Who may read the file once written: as it was, or its owner only (a file with a secret).
    enum class Access { Keep, OwnerOnly };

    // Writes one key; returns false and writes nothing when the file does not exist.
    // Throws platform::Error when the file exists but cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value,
                     Access access = Access::Keep) const;

    // The encoding the file is in (UTF-8 for a missing file).
    Encoding encoding() const;

private:
    struct Text {
        QStringList lines;
        Encoding encoding = Encoding::Utf8;
        bool bom = false;  // UTF-8 byte-order mark at the start
        bool crlf = false; // Windows line ends
    };
    Text read() const;
    QStringList lines() const { return read().lines; }
    QString path_;
};

// "True"/"False" in any letter case, or a number (0 false, any other true); anything else is a
// conversion failure (platform::Error with a message naming the text).
bool strToBool(const QString &text);
QString boolToStr(bool value);

} // namespace platform
