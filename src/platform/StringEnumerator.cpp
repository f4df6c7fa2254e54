/*
 * Walks a shared, unchanging list of strings with a position per enumerator: next() and skip()
 * move it forward and stop at the end, reset() goes back to the start, and clone() shares the list
 * but starts from a copy of the position.
 */
#include "platform/StringEnumerator.h"

#include <new>

namespace platform {

StringEnumerator::StringEnumerator(QStringList list)
    : FList(std::make_shared<const QStringList>(std::move(list)))
{
}

// A null list becomes an empty one, so the other methods use FList without a check.
StringEnumerator::StringEnumerator(std::shared_ptr<const QStringList> list, qint32 index)
    : FList(list ? std::move(list) : std::make_shared<const QStringList>()), FIndex(index)
{
}

EnumResult StringEnumerator::next(quint32 count, QStringList &out, quint32 *fetched)
{
    quint32 handed = 0;
    while (handed < count && FIndex < count_()) {
        out.append(FList->at(FIndex));
        ++FIndex;
        ++handed;
    }
    if (fetched)
        *fetched = handed;
    // With 3 strings left, a count of 5 hands out 3 and gives False; a count of 0 gives Ok even at
    // the end.
    return handed == count ? EnumResult::Ok : EnumResult::False;
}

EnumResult StringEnumerator::skip(quint32 count)
{
    // 64 bits: a huge count must not wrap around.
    if (qint64(FIndex) + qint64(count) <= qint64(count_())) {
        FIndex += qint32(count);
        return EnumResult::Ok;
    }
    FIndex = count_();
    return EnumResult::False;
}

EnumResult StringEnumerator::reset()
{
    FIndex = 0;
    return EnumResult::Ok;
}

EnumResult StringEnumerator::clone(std::shared_ptr<StringEnumerator> *out) const
{
    if (out)
        out->reset();
    if (!out)
        return EnumResult::Unexpected;
    try {
        *out = std::make_shared<StringEnumerator>(FList, FIndex);
    } catch (const std::bad_alloc &) {
        return EnumResult::Unexpected;
    }
    return EnumResult::Ok;
}

} // namespace platform
