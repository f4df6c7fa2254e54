/*
 * Reads and edits a settings file as a list of lines. Each query loads the file again through
 * read(), so nothing is cached between calls. readSectionValues does the parsing for the key
 * lookups, while writeString scans the lines itself because it needs their positions. read()
 * records encoding, byte-order mark and line ends with the lines, and writeString uses them to
 * rebuild the bytes. The free functions at the end convert booleans and exceptions to and from
 * text.
 */
#include "platform/IniFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace platform {

namespace {

// The name runs to the first ']' and what follows is ignored, so "[ Db ] x" names "Db". `name` is
// left untouched when the result is false.
bool isSectionLine(const QString &trimmed, QString *name)
{
    if (trimmed.size() < 2 || !trimmed.startsWith(u'[') || !trimmed.contains(u']'))
        return false;
    *name = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
    return true;
}

// Blank lines count as comments too, which lets writeString add a key above the blank lines that
// close a section.
bool isComment(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// Splits a key line; false for lines without '='.
bool splitKey(const QString &line, QString *key, QString *value)
{
    // Only the first '=' separates, so "a=b=c" gives the key "a" and the value "b=c".
    const int eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    QString v = line.mid(eq + 1).trimmed();
    // One matching pair of quotes is removed, after trimming, so quoted values keep their outer
    // spaces. The length check leaves a lone quote character alone.
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return !key->isEmpty();
}

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The bytes as UTF-8 text; false when they are not valid UTF-8.
bool fromUtf8(const QByteArray &bytes, QString *out)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    *out = utf8.decode(bytes);
    return !utf8.hasError();
}

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; its five unassigned bytes map to the C1
// controls of the same value, as Windows maps them, so every byte reads and writes back unchanged.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// False when `text` holds a character that the code page has not.
bool toWindows1252(const QString &text, QByteArray *out)
{
    // One byte per UTF-16 unit. The euro sign 0x20AC is found at place 0 of the table and becomes
    // 0x80; characters outside the code page, surrogate halves included, end the conversion with
    // `out` only partly filled.
    out->resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int b = -1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = c;
        } else {
            for (int k = 0; k < 32 && b < 0; ++k)
                if (kCp1252High[k] == c)
                    b = 0x80 + k;
        }
        if (b < 0)
            return false;
        (*out)[i] = char(b);
    }
    return true;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const { return QFileInfo(path_).isFile(); }

IniFile::Text IniFile::read() const
{
    Text text;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return text;
    QByteArray bytes = f.readAll();
    static const QByteArray kBom("\xEF\xBB\xBF");
    text.bom = bytes.startsWith(kBom);
    // The mark is taken off before decoding and remembered, so that writeString can put it back.
    if (text.bom)
        bytes.remove(0, kBom.size());
    // A single CRLF marks the whole file, and writeString then ends every line that way.
    text.crlf = bytes.contains("\r\n");
    QString decoded;
    // A byte-order mark settles the encoding: a marked file stays UTF-8 even when some of its
    // bytes do not decode.
    if (!fromUtf8(bytes, &decoded) && !text.bom) {
        text.encoding = Encoding::Windows1252;
        decoded = fromWindows1252(bytes);
    }
    if (decoded.isEmpty())
        return text;
    // The last line end closes a line rather than opening another: "a\nb\n" must give two lines,
    // not three. writeString adds it back.
    if (decoded.endsWith(u'\n'))
        decoded.chop(1);
    text.lines = decoded.split(u'\n');
    for (QString &l : text.lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return text;
}

IniFile::Encoding IniFile::encoding() const { return read().encoding; }

bool IniFile::hasSection(const QString &section) const
{
    QString name;
    for (const QString &l : lines())
        if (isSectionLine(l.trimmed(), &name) && same(name, section))
            return true;
    return false;
}

// Each header switches the state anew, so a section that appears twice yields the lines of both.
// Repeated keys are all kept in file order, and readString takes the first.
QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    bool inSection = false;
    QString name, key, value;
    for (const QString &l : lines()) {
        const QString t = l.trimmed();
        if (isSectionLine(t, &name)) {
            inSection = same(name, section);
            continue;
        }
        if (inSection && !isComment(t) && splitKey(t, &key, &value))
            out << key + u'=' + value;
    }
    return out;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    for (const QString &kv : readSectionValues(section))
        keys << kv.left(kv.indexOf(u'='));
    return keys;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    for (const QString &k : readSection(section))
        if (same(k, key))
            return true;
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    for (const QString &kv : readSectionValues(section)) {
        const int eq = kv.indexOf(u'=');
        if (same(kv.left(eq), key))
            return kv.mid(eq + 1);
    }
    return def;
}

// Finds the key in the first matching section and replaces its value; failing that, adds the key
// to that section, or adds both section and key at the end of the file.
bool IniFile::writeString(const QString &section, const QString &key, const QString &value, Access access) const
{
    if (!exists())
        return false;
    Text text = read();
    QStringList &ls = text.lines;
    int sectionLine = -1, lastKeyLine = -1, keyLine = -1;
    QString name, k, v;
    bool inSection = false;
    for (int i = 0; i < ls.size(); ++i) {
        const QString t = ls[i].trimmed();
        if (isSectionLine(t, &name)) {
            if (inSection)
                break; // the first matching section is the one that reads see
            inSection = same(name, section);
            // Starting at the header itself puts the first key of an empty section directly below
            // it.
            if (inSection)
                sectionLine = lastKeyLine = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!isComment(t))
            lastKeyLine = i;
        if (splitKey(t, &k, &v) && same(k, key)) {
            keyLine = i;
            break;
        }
    }
    const QString newLine = key + u'=' + value;
    if (keyLine >= 0) {
        const QString &old = ls[keyLine];
        // Everything up to the '=' stays, indentation and letter case included: "  Host = a" set
        // to b becomes "  Host =b".
        ls[keyLine] = old.left(old.indexOf(u'=') + 1) + value;
    } else if (sectionLine >= 0) {
        ls.insert(lastKeyLine + 1, newLine);
    } else {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!ls.isEmpty() && !ls.last().trimmed().isEmpty())
            ls << QString();
        ls << u'[' + section + u']' << newLine;
    }
    const QString eol = text.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString all = ls.join(eol) + eol;
    QByteArray bytes;
    // A value the code page cannot hold turns the file into UTF-8 rather than lose it.
    if (text.encoding != Encoding::Windows1252 || !toWindows1252(all, &bytes))
        bytes = (text.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + all.toUtf8();
    // The new file takes the permissions of the old one; a secret's are narrowed before it holds
    // the secret, so no one else can open it in between.
    QSaveFile f(path_);
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
    // write leaves the old settings whole.
    const bool opened = f.open(QIODevice::WriteOnly);
    if (opened && access == Access::OwnerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!opened || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path_, f.errorString()));
    return true;
}

bool strToBool(const QString &text)
{
    const QString t = text.trimmed();
    if (same(t, QStringLiteral("True")))
        return true;
    if (same(t, QStringLiteral("False")))
        return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (ok && !t.isEmpty())
        return n != 0;
    throw Error(QStringLiteral("'%1' non è un valore booleano valido").arg(text));
}

QString boolToStr(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString messageOf(const std::exception &e)
{
    // Error carries its message as a QString; other exceptions offer only the bytes of what(),
    // read in the local 8-bit encoding.
    if (auto *pe = dynamic_cast<const Error *>(&e))
        return pe->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace platform
