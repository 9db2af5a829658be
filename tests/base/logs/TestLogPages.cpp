#include "logs/LogPages.h"

#include <QtTest>

namespace {

// A log of `size` entries whose row r holds the id size - r; each read is recorded.
struct FakeLog
{
    struct Read
    {
        int start;
        int count;
        qint64 after;   // id of the entry the read went on from downwards, 0 if none
        qint64 before;  // id of the entry it went on from upwards, 0 if none
        bool operator==(const Read &other) const
        {
            return start == other.start && count == other.count && after == other.after && before == other.before;
        }
    };

    explicit FakeLog(int size)
        : size(size)
    { }

    int size;
    int lost = 0;  // entries a read no longer finds at the end
    QVector<Read> reads;

    LogPages::Reader reader()
    {
        return [this](int start, int count, const Log *after, const Log *before) {
            reads.append({start, count, after ? after->id : 0, before ? before->id : 0});
            QVector<Log::DayEntry> rows;
            for (int row = start; row < start + count && row < size - lost; ++row)
                rows.append(Log::DayEntry{Log{size - row, QString(), QString(), QString(), 0}, QString(), 0});
            return rows;
        };
    }
};

}  // namespace

Q_DECLARE_METATYPE(FakeLog::Read)

class TestLogPages : public QObject
{
    Q_OBJECT

private slots:
    void rowsComeFromOneReadPerPage()
    {
        FakeLog log(1000);
        LogPages pages(log.reader());
        for (int row = 0; row < 300; ++row)
            QCOMPARE(pages.at(row, log.size)->entry.id, qint64(log.size - row));
        // The second page goes on from row 255, which holds id 745.
        QCOMPARE(log.reads, QVector<FakeLog::Read>({{0, 256, 0, 0}, {256, 256, 745, 0}}));
    }

    // A page next to a kept one is read on from that one's edge; any other from its aligned start.
    void readsGoOnFromKeptNeighbours_data()
    {
        QTest::addColumn<QVector<int>>("rows_asked");
        QTest::addColumn<FakeLog::Read>("last_read");
        // The log has 1000 rows: row r holds id 1000 - r.
        QTest::newRow("downwards") << QVector<int>{0, 256} << FakeLog::Read{256, 256, 745, 0};
        QTest::newRow("upwards") << QVector<int>{600, 511} << FakeLog::Read{256, 256, 0, 488};
        QTest::newRow("a jump") << QVector<int>{0, 700} << FakeLog::Read{512, 256, 0, 0};
        QTest::newRow("last page, short") << QVector<int>{999} << FakeLog::Read{768, 232, 0, 0};
    }

    void readsGoOnFromKeptNeighbours()
    {
        QFETCH(QVector<int>, rows_asked);
        QFETCH(FakeLog::Read, last_read);
        FakeLog log(1000);
        LogPages pages(log.reader());
        for (int row : rows_asked)
            QCOMPARE(pages.at(row, log.size)->entry.id, qint64(log.size - row));
        QCOMPARE(log.reads.last(), last_read);
    }

    void onlyTheLastUsedPagesAreKept()
    {
        FakeLog log(100000);
        LogPages pages(log.reader());
        for (int page = 0; page < 20; ++page)
            pages.at(page * 1000, log.size);
        QCOMPARE(int(pages.kept().size()), LogPages::kept_pages);
        const int reads = log.reads.size();
        pages.at(19000, log.size);  // kept
        pages.at(0, log.size);      // dropped long ago
        QCOMPARE(log.reads.size(), reads + 1);
        QCOMPARE(int(pages.kept().size()), LogPages::kept_pages);
    }

    void rowsAddedOnTopMoveTheKeptPages()
    {
        FakeLog log(1000);
        LogPages pages(log.reader());
        pages.at(10, log.size);
        log.size += 3;
        pages.shift(3);
        const int reads = log.reads.size();
        QCOMPARE(pages.at(13, log.size)->entry.id, qint64(990));
        QCOMPARE(log.reads.size(), reads);
        // The new rows are read upwards from the kept page, which now starts at row 3.
        QCOMPARE(pages.at(2, log.size)->entry.id, qint64(1001));
        QCOMPARE(log.reads.last(), FakeLog::Read({0, 3, 0, 1000}));
        QCOMPARE(pages.at(0, log.size)->entry.id, qint64(1003));
        QCOMPARE(log.reads.size(), reads + 1);
    }

    // Fewer entries than counted: the rows are not made up, and the page is read again next time.
    void aShortReadGivesNoRow()
    {
        FakeLog log(1000);
        log.lost = 10;
        LogPages pages(log.reader());
        QVERIFY(!pages.at(995, log.size));
        QVERIFY(!pages.at(995, log.size));
        QCOMPARE(log.reads.size(), 2);
        QVERIFY(pages.kept().empty());
        QVERIFY(!pages.at(1000, log.size));
        QVERIFY(!pages.at(-1, log.size));
        QCOMPARE(log.reads.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLogPages)

#include "TestLogPages.moc"
