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

    // Each second is converted once per thread: moments within one second share its text, and the
    // next second, or an earlier one, gets its own.
    void textFollowsTheSecond()
    {
        const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)).toMSecsSinceEpoch() * 1000;
        const qint64 steps[] = {0, 400000, 999999, 1000000, 1400000, 2000001, 0};
        for (const qint64 step : steps) {
            const LocalClock::Now now = LocalClock::at(start + step);
            const QDateTime second = QDateTime::fromSecsSinceEpoch((start + step) / 1000000);
            QCOMPARE(now.second, second);
            QCOMPARE(now.text, second.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
            QCOMPARE(now.microsecond, int(step % 1000000));
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalClock)
#include "TestLocalClock.moc"
