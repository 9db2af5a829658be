/*
 * Each row fixes which event comes first, the name and size of the arrival, and the milliseconds
 * between the two events. The test checks whether they pair, and it reads next_deadline_ms to see
 * which waiting event carries a deadline. A separate test lets a lone deletion run out through
 * expire().
 */
#include "ManualClock.h"

#include "learning/MovePairing.h"

#include <QtTest>

// Pairing a deletion from a watch folder with an arrival in a learning folder, by name and size
// within 10 s, whichever comes first; time moves by hand.
class TestMovePairing : public QObject
{
    Q_OBJECT

    static Path path(const char *text) { return Path::from_text(QString::fromUtf8(text)); }

private slots:
    void pairs_data()
    {
        QTest::addColumn<bool>("arrival_first");
        QTest::addColumn<QString>("arrived_name");
        QTest::addColumn<qint64>("arrived_size");
        QTest::addColumn<qint64>("wait_ms");
        QTest::addColumn<bool>("paired");
        // 9000 ms still pairs and 10000 ms does not, so a gap of exactly the window is already too
        // late.
        QTest::newRow("deleted, then copied within 10 s") << false << "a.pdf" << qint64(5) << qint64(9000) << true;
        QTest::newRow("copied, then deleted within 10 s") << true << "a.pdf" << qint64(5) << qint64(9000) << true;
        QTest::newRow("deleted, copied 10 s later") << false << "a.pdf" << qint64(5) << qint64(10000) << false;
        QTest::newRow("copied, deleted 10 s later") << true << "a.pdf" << qint64(5) << qint64(10000) << false;
        // Size and name must both match; a different one fails even with no wait at all.
        QTest::newRow("another size") << false << "a.pdf" << qint64(6) << qint64(0) << false;
        QTest::newRow("another name") << true << "b.pdf" << qint64(5) << qint64(0) << false;
    }

    void pairs()
    {
        QFETCH(bool, arrival_first);
        QFETCH(QString, arrived_name);
        QFETCH(qint64, arrived_size);
        QFETCH(qint64, wait_ms);
        QFETCH(bool, paired);
        ManualClock clock;
        MovePairing pairing(clock);
        const Path source = path("/watch/a.pdf");
        const Path target = Path::from_text(QStringLiteral("/docs/") + arrived_name);
        std::optional<ManualMove> move;
        if (arrival_first) {
            // An arrival alone gives no move.
            QVERIFY(!pairing.arrived(target, arrived_size));
            QCOMPARE(pairing.next_deadline_ms(), qint64(0));  // nothing waits with a deadline
            // The arrival waits without a deadline, yet the 10000 ms row still fails to pair, so
            // the arrival's age is checked when the deletion comes.
            clock.advance(wait_ms);
            move = pairing.left(source, 5);
        } else {
            QVERIFY(!pairing.left(source, 5));
            // A waiting deletion sets the next deadline one full window from now.
            QCOMPARE(pairing.next_deadline_ms(), clock.now_ms() + MovePairing::window_ms);
            clock.advance(wait_ms);
            move = pairing.arrived(target, arrived_size);
        }
        QCOMPARE(bool(move), paired);
        if (paired) {
            QCOMPARE(move->source, source);
            QCOMPARE(move->target, target);
            // Pairing takes the deletion off the waiting list, so no deadline remains.
            QCOMPARE(pairing.next_deadline_ms(), qint64(0));
        }
    }

    void a_waiting_deletion_expires_at_its_deadline()
    {
        ManualClock clock;
        MovePairing pairing(clock);
        QVERIFY(!pairing.left(path("/watch/a.pdf"), 5));
        // Advancing by exactly the window reaches the deadline, and expire() then drops the
        // deletion.
        clock.advance(MovePairing::window_ms);
        pairing.expire();
        QCOMPARE(pairing.next_deadline_ms(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestMovePairing)
#include "TestMovePairing.moc"
