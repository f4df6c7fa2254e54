#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// Results in the COM style: Ok when everything asked for was done, False when the end of the
// list cut it short, Unexpected when a clone could not be made.
enum class EnumResult : qint32 {
    Ok = 0,
    False = 1,
    Unexpected = static_cast<qint32>(0x8000FFFFu),
};

// Hands out the strings of one list in order. Clones share the list (it lives as long as the last
// enumerator over it, or whoever else holds it) and keep a position of their own.
// A kind that draws its strings from elsewhere may filter them by a prefix itself
// (filtersByPrefix): its list then holds the strings read so far for the current prefix.
class StringEnumerator {
public:
    explicit StringEnumerator(QStringList list);
    explicit StringEnumerator(std::shared_ptr<const QStringList> list, qint32 index = 0);
    virtual ~StringEnumerator() = default;

    // Appends up to `count` strings to `out`, advancing the position by as many; `fetched`, when
    // given, receives how many were handed out. Ok only when all `count` were handed out.
    virtual EnumResult next(quint32 count, QStringList &out, quint32 *fetched = nullptr);
    // Advances by `count`; past the end it stops at the end and gives False.
    virtual EnumResult skip(quint32 count);
    virtual EnumResult reset();
    // A new enumerator over the same list at the same position. `*out` is cleared first.
    virtual EnumResult clone(std::shared_ptr<StringEnumerator> *out) const;

    // Whether the strings handed out are only those beginning with the prefix last set.
    virtual bool filtersByPrefix() const { return false; }
    // Starts over on the strings beginning with `prefix`, ignoring case (when filtersByPrefix).
    virtual void setPrefix(const QString &prefix) { Q_UNUSED(prefix); }

    qint32 position() const { return FIndex; }
    int count() const { return count_(); }
    const std::shared_ptr<const QStringList> &list() const { return FList; }

private:
    qint32 count_() const { return qint32(FList->size()); }

    std::shared_ptr<const QStringList> FList;
    qint32 FIndex = 0;
};

} // namespace platform
