#include "core/LocalClock.h"

#include <QtTest>

// The local time of the current second, its text and the microseconds within it.
class TestLocalClock : public QObject
{
    Q_OBJECT

private slots:
    void nowIsTheLocalTime()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const LocalClock::Now now = LocalClock::now();
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(now.second.timeSpec(), Qt::LocalTime);
        QCOMPARE(now.second.time().msec(), 0);
        QVERIFY(now.second.toSecsSinceEpoch() >= before.toSecsSinceEpoch());
        QVERIFY(now.second.toSecsSinceEpoch() <= after.toSecsSinceEpoch());
        QCOMPARE(now.text, now.second.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
        QVERIFY(now.microsecond >= 0 && now.microsecond < 1000000);
    }

    // Each second is converted once per thread, also when the second changes between calls.
    void textFollowsTheSecond()
    {
        LocalClock::Now previous = LocalClock::now();
        for (int i = 0; i < 3; ++i) {
            QTest::qSleep(400);
            const LocalClock::Now now = LocalClock::now();
            QCOMPARE(now.text, now.second.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
            QVERIFY(now.second >= previous.second);
            previous = now;
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalClock)
#include "TestLocalClock.moc"
