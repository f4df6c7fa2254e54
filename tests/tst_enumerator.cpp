/*
 * Checks StringEnumerator's contract: a cursor over a shared list of strings that hands out items
 * in order and reports False when it runs short. The data-driven tests build a list, move to a
 * start with skip, make one call, then compare the result with the position left behind. The
 * others follow sequences of calls across reset and clone, and watch when the shared list is
 * freed. Each test builds its own enumerators, so their order does not matter.
 */
#include "platform/StringEnumerator.h"

#include <QtTest>

using platform::EnumResult;
using platform::StringEnumerator;

// Lets EnumResult travel through QVariant, which the test tables' addColumn and QFETCH rely on. It
// specialises a Qt template, so it must stay outside any namespace.
Q_DECLARE_METATYPE(platform::EnumResult)

namespace {
// One-letter strings from "A" on: 3 gives A, B, C, and 0 gives an empty list. Above 26 the strings
// run past "Z".
QStringList letters(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QString(QChar(u'A' + i));
    return l;
}
} // namespace

// The string enumerator behind the suggestion lists: counts handed out, Ok/False results,
// positions, and clones that share the list.
class TstEnumerator : public QObject {
    Q_OBJECT

private slots:
    void next_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("handed");
        QTest::addColumn<EnumResult>("result");
        QTest::newRow("exactly what is left") << 3 << 0 << 3 << QStringList{"A", "B", "C"} << EnumResult::Ok;
        QTest::newRow("fewer than left") << 5 << 1 << 2 << QStringList{"B", "C"} << EnumResult::Ok;
        // Start 3 of 5 leaves D and E: both are handed out although three were asked, the result
        // is False and the position ends at 5.
        QTest::newRow("three asked two before the end") << 5 << 3 << 3 << QStringList{"D", "E"} << EnumResult::False;
        QTest::newRow("none asked") << 3 << 1 << 0 << QStringList{} << EnumResult::Ok;
        // Being at the end is no failure by itself: a request for nothing is met in full.
        QTest::newRow("none asked at the end") << 3 << 3 << 0 << QStringList{} << EnumResult::Ok;
        QTest::newRow("empty list") << 0 << 0 << 1 << QStringList{} << EnumResult::False;
        QTest::newRow("at the end") << 4 << 4 << 2 << QStringList{} << EnumResult::False;
    }
    void next()
    {
        QFETCH(int, size);
        QFETCH(int, start);
        QFETCH(int, asked);
        QFETCH(QStringList, handed);
        QFETCH(EnumResult, result);

        StringEnumerator e(letters(size));
        // Each row's start must lie within its list, or this skip would already return False.
        QCOMPARE(e.skip(quint32(start)), EnumResult::Ok);
        QStringList out{"kept"};
        // A value no row expects, so the rows that hand out nothing prove that next writes the
        // zero.
        quint32 fetched = 99;
        QCOMPARE(e.next(quint32(asked), out, &fetched), result);
        QCOMPARE(fetched, quint32(handed.size()));
        QCOMPARE(out, QStringList{"kept"} + handed); // handed out after what the caller had
        QCOMPARE(e.position(), start + int(handed.size()));
    }

    void nextWithoutFetchedCount()
    {
        StringEnumerator e(letters(2));
        QStringList out;
        QCOMPARE(e.next(5, out), EnumResult::False);
        QCOMPARE(out, QStringList({"A", "B"}));
    }

    void skip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("start");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<EnumResult>("result");
        QTest::addColumn<int>("position");
        QTest::newRow("within") << 5 << 1 << 2u << EnumResult::Ok << 3;
        QTest::newRow("up to the end") << 5 << 2 << 3u << EnumResult::Ok << 5;
        QTest::newRow("none") << 5 << 5 << 0u << EnumResult::Ok << 5;
        QTest::newRow("past the end") << 5 << 3 << 3u << EnumResult::False << 5;
        // In 32 bits 1 + 0xFFFFFFFF is 0, which would look like a position inside the list; the
        // skip must stop at 5 instead.
        QTest::newRow("huge count does not wrap") << 5 << 1 << 0xFFFFFFFFu << EnumResult::False << 5;
        QTest::newRow("empty list") << 0 << 0 << 1u << EnumResult::False << 0;
    }
    void skip()
    {
        QFETCH(int, size);
        QFETCH(int, start);
        QFETCH(quint32, count);
        QFETCH(EnumResult, result);
        QFETCH(int, position);
        StringEnumerator e(letters(size));
        e.skip(quint32(start));
        QCOMPARE(e.skip(count), result);
        QCOMPARE(e.position(), position);
    }

    void resetStartsAgain()
    {
        StringEnumerator e(letters(3));
        QStringList out;
        e.next(2, out);
        QCOMPARE(e.reset(), EnumResult::Ok);
        QCOMPARE(e.position(), 0);
        // next appends, so without this the earlier A and B would stay in front.
        out.clear();
        QCOMPARE(e.next(1, out), EnumResult::Ok);
        QCOMPARE(out, QStringList{"A"});
    }

    void cloneKeepsPositionAndSharesTheList()
    {
        auto e = std::make_shared<StringEnumerator>(letters(4));
        QStringList out;
        e->next(2, out);

        // Gives the destination an earlier object to replace. Holding it here keeps its address in
        // use, so the comparison with the clone means something.
        auto stale = std::make_shared<StringEnumerator>(QStringList{"Z"});
        std::shared_ptr<StringEnumerator> c = stale;
        QCOMPARE(e->clone(&c), EnumResult::Ok);
        QVERIFY(c && c != stale);
        // Compares addresses: an equal copy of the list would fail.
        QCOMPARE(c->list().get(), e->list().get());
        QCOMPARE(c->position(), 2);

        out.clear();
        QCOMPARE(c->next(1, out), EnumResult::Ok);
        QCOMPARE(out, QStringList{"C"}); // the clone hands out the third string first

        // Positions are their own: moving one leaves the other where it was.
        QCOMPARE(e->position(), 2);
        // Takes the clone from 3 back to 0, while the original stays at 2 and still hands out C
        // next.
        c->reset();
        QCOMPARE(e->position(), 2);
        out.clear();
        e->next(1, out);
        QCOMPARE(out, QStringList{"C"});
    }

    void cloneWithoutDestination()
    {
        StringEnumerator e(letters(1));
        QCOMPARE(e.clone(nullptr), EnumResult::Unexpected);
    }

    void listLivesAsLongAsItsLastEnumerator()
    {
        // Observes the list without owning it, so it cannot keep it alive.
        std::weak_ptr<const QStringList> watch;
        std::shared_ptr<StringEnumerator> c;
        {
            auto list = std::make_shared<const QStringList>(letters(3));
            watch = list;
            auto e = std::make_shared<StringEnumerator>(list);
            // Leaves the enumerator as the list's owner; otherwise this pointer would hold it
            // until the block ends.
            list.reset();
            QCOMPARE(e->clone(&c), EnumResult::Ok);
        }
        QVERIFY(!watch.expired()); // the clone still reads it
        QStringList out;
        QCOMPARE(c->next(3, out), EnumResult::Ok);
        QCOMPARE(out, letters(3));
        // Resets the pointer, not the enumerator's position: the last owner goes, and the list
        // with it.
        c.reset();
        QVERIFY(watch.expired());
    }
};

QTEST_GUILESS_MAIN(TstEnumerator)
#include "tst_enumerator.moc"
