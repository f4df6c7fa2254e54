#include "platform/IniFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace platform {

namespace {

bool isSectionLine(const QString &trimmed, QString *name)
{
    if (trimmed.size() < 2 || !trimmed.startsWith(u'[') || !trimmed.contains(u']'))
        return false;
    *name = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
    return true;
}

bool isComment(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// Splits a key line; false for lines without '='.
bool splitKey(const QString &line, QString *key, QString *value)
{
    const int eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    QString v = line.mid(eq + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return !key->isEmpty();
}

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const { return QFileInfo(path_).isFile(); }

QStringList IniFile::lines() const
{
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    QStringList out;
    while (!in.atEnd())
        out << in.readLine();
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    QString name;
    for (const QString &l : lines())
        if (isSectionLine(l.trimmed(), &name) && same(name, section))
            return true;
    return false;
}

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

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    if (!exists())
        return false;
    QStringList ls = lines();
    int sectionLine = -1, lastKeyLine = -1, keyLine = -1;
    QString name, k, v;
    bool inSection = false;
    for (int i = 0; i < ls.size(); ++i) {
        const QString t = ls[i].trimmed();
        if (isSectionLine(t, &name)) {
            if (inSection)
                break; // the first matching section is the one that reads see
            inSection = same(name, section);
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
        ls[keyLine] = old.left(old.indexOf(u'=') + 1) + value;
    } else if (sectionLine >= 0) {
        ls.insert(lastKeyLine + 1, newLine);
    } else {
        if (!ls.isEmpty() && !ls.last().trimmed().isEmpty())
            ls << QString();
        ls << u'[' + section + u']' << newLine;
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Error(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path_, f.errorString()));
    QTextStream out(&f);
    for (const QString &l : ls)
        out << l << '\n';
    out.flush();
    if (!f.commit())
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
    if (auto *pe = dynamic_cast<const Error *>(&e))
        return pe->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace platform
