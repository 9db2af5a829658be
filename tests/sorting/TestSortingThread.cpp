/*
 * Exercises SortingThread end to end against a temporary watch folder: each test makes rules and
 * files, starts the worker, then waits with QTRY timeouts for files to appear in a destination or
 * for diagnostic lines. Every DiagnosticLog message goes through one observer installed in
 * initTestCase. It is stored as "LEVEL message" under lines_lock and then passed to on_line, which
 * tests use to call stop() at a chosen moment of a run. init() empties the database, the folder
 * tree and the captured state before each test, so counts start from zero. The notifier callback
 * only counts its calls.
 */
#include "TestEnvironment.h"

#include "app/DiagnosticLog.h"
#include "sorting/SortingThread.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

// The worker with the real watcher, real files and a real thread: continuous and one-shot runs,
// and how each ends.
class TestSortingThread : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Parent of every folder the tests use. init() deletes base and recreates only watch, so docs
    // and outside exist only once the worker or a test makes them.
    QTemporaryDir base_dir;
    QString base;
    QString watch;
    QString docs;

    // Lines come from the worker and the watcher's thread while the test thread reads them.
    QMutex lines_lock;
    QStringList lines;
    // Called with the message without its level prefix, after the line is stored and outside the
    // lock, so a callback that causes more log lines does not lock lines_lock while already
    // holding it.
    std::function<void(const QString &)> on_line;  // runs on the writing thread
    // Atomic because the worker's thread increments it while the test thread reads it.
    std::atomic<int> notifications{0};

    // Returns a copy taken under the lock, so callers can iterate while the worker keeps
    // appending.
    QStringList lines_now()
    {
        QMutexLocker locker(&lines_lock);
        return lines;
    }

    bool has_line(const QString &line) { return lines_now().contains(line); }

    // Stored lines carry the level prefix, so a start such as "INFO Attempting..." also selects by
    // level.
    int count_starting(const QString &start)
    {
        const QStringList now = lines_now();
        return int(std::count_if(now.begin(), now.end(), [&](const QString &line) { return line.startsWith(start); }));
    }

    std::function<void()> notifier()
    {
        return [this] { ++notifications; };
    }

    // Sorted by name and including hidden files, so results compare directly with alphabetical
    // literal lists. A folder that does not exist yet gives an empty list, so QTRY keeps polling
    // until docs is made.
    static QStringList files_in(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_dir.isValid());
        base = base_dir.path();
        watch = base + QStringLiteral("/watch");
        docs = base + QStringLiteral("/Docs");
        // Installed once for the whole case and cleared in cleanupTestCase, so it never outlives
        // this object.
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            const char *name = DiagnosticLog::level_name(level);
            {
                QMutexLocker locker(&lines_lock);
                // For example "DEBUG Timer started with interval 1000 ms.": the level name, one
                // space, then the message.
                lines << QString::fromLatin1(name) + QLatin1Char(' ') + message;
            }
            if (on_line)
                on_line(message);
        });
    }

    void cleanupTestCase() { DiagnosticLog::set_observer({}); }

    void init()
    {
        TestEnvironment::clear_database();
        // Removes base itself, including docs and outside left by an earlier test.
        QDir(base).removeRecursively();
        QVERIFY(QDir().mkpath(watch));
        QMutexLocker locker(&lines_lock);
        lines.clear();
        // Drops a stop hook from an earlier test, which captured a worker that no longer exists.
        on_line = {};
        notifications = 0;
    }

    void continuousRun()
    {
        // The pdf rule sorts into a subfolder of the watch folder, to check that a file moved
        // there is ignored rather than sorted again.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), watch + QStringLiteral("/Inside"));
        // Written before start(), so the first check expects only new.txt; present.txt is sorted
        // only after it is appended to.
        const QString present = TestEnvironment::write_file(watch + QStringLiteral("/present.txt"), "before");
        SortingThread worker(watch, notifier());
        worker.start();
        // Waits until the watcher is active, otherwise new.txt could be created before anything
        // watches the folder.
        QTRY_VERIFY_WITH_TIMEOUT(worker.running, 5000);

        // A new file, and one that was there before the run and is written to.
        TestEnvironment::write_file(watch + QStringLiteral("/new.txt"), "new");
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList{QStringLiteral("new.txt")}, 10000);
        QVERIFY(QFileInfo::exists(present));
        QFile written(present);
        QVERIFY(written.open(QIODevice::Append));
        written.write(" and after");
        written.close();
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList({QStringLiteral("new.txt"), QStringLiteral("present.txt")}), 10000);

        // Renamed into the folder, renamed within it, sorted into a folder inside it.
        const QString outside = TestEnvironment::write_file(base + QStringLiteral("/outside/in.txt"), "in");
        QVERIFY(QFile::rename(outside, watch + QStringLiteral("/in.txt")));
        // No rule matches .tmp. Waiting for its buffered event makes sure the watcher saw the file
        // before the rename, so report.pdf arrives as a rename within the folder.
        const QString draft = TestEnvironment::write_file(watch + QStringLiteral("/draft.tmp"), "draft");
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("DEBUG Buffered event: modified for file: ") + draft)
                                     || has_line(QStringLiteral("DEBUG Buffered event: created for file: ") + draft),
                                 10000);
        QVERIFY(QFile::rename(draft, watch + QStringLiteral("/report.pdf")));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList({QStringLiteral("in.txt"), QStringLiteral("new.txt"),
                                                               QStringLiteral("present.txt")}),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(files_in(watch + QStringLiteral("/Inside")), QStringList{QStringLiteral("report.pdf")},
                                  10000);
        // Moving report.pdf into Inside raises an event under a subfolder, which must be ignored
        // and not sorted again.
        QTRY_VERIFY_WITH_TIMEOUT(
            has_line(QStringLiteral("DEBUG Ignored event for file in subdirectory: ") + watch + QStringLiteral("/Inside/report.pdf")),
            10000);

        // Moved out of the folder before it could be sorted: dropped as a deletion.
        const QString leaving = TestEnvironment::write_file(watch + QStringLiteral("/leaving.tmp"), "x");
        // Renamed out before any sorting, so the watcher only sees it leave, as a deletion it does
        // not handle.
        QVERIFY(QFile::rename(leaving, base + QStringLiteral("/outside/leaving.tmp")));
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("DEBUG Event type deleted for file: %1 is not handled.").arg(leaving)),
                                 10000);

        // A new subfolder: its files are ignored; moved away, it is forgotten.
        QVERIFY(QDir().mkpath(watch + QStringLiteral("/sub")));
        const QString nested = TestEnvironment::write_file(watch + QStringLiteral("/sub/nested.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("DEBUG Ignored event for file in subdirectory: ") + nested), 10000);
        // After the move, writes into the moved folder must raise no events. last.txt and
        // very_last.txt act as markers: once each is sorted, earlier events have been handled.
        QVERIFY(QDir().rename(watch + QStringLiteral("/sub"), base + QStringLiteral("/outside/sub")));
        TestEnvironment::write_file(base + QStringLiteral("/outside/sub/soon.txt"));
        TestEnvironment::write_file(watch + QStringLiteral("/last.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(files_in(docs).contains(QStringLiteral("last.txt")), 10000);
        TestEnvironment::write_file(base + QStringLiteral("/outside/sub/later.txt"));
        TestEnvironment::write_file(watch + QStringLiteral("/very_last.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(files_in(docs).contains(QStringLiteral("very_last.txt")), 10000);
        for (const QString &name : {QStringLiteral("nested.txt"), QStringLiteral("soon.txt"), QStringLiteral("later.txt")})
            QVERIFY(QFileInfo::exists(base + QStringLiteral("/outside/sub/") + name));
        // The whole run, including renames, moves and ignored events, must log no error.
        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);
        for (const QString &line : lines_now()) {
            // A change made in the moving folder while the move is still being read may be
            // reported under the old path, which lies in a subfolder; afterwards nothing is.
            QVERIFY2(!line.contains(QStringLiteral("later.txt")), qPrintable(line));
            QVERIFY2(!line.startsWith(QStringLiteral("DEBUG Buffered")) || !line.contains(QStringLiteral("/sub/")),
                     qPrintable(line));
        }

        // stop() only asks the worker to end; wait() joins the thread, and running must be false
        // afterwards.
        worker.stop();
        QVERIFY(worker.wait(10000));
        QVERIFY(!worker.running);

        // Stopped: nothing is watched any more.
        const int before = lines_now().size();
        TestEnvironment::write_file(watch + QStringLiteral("/after.txt"));
        QTest::qWait(1500);
        QCOMPARE(lines_now().size(), before);
        QVERIFY(QFileInfo::exists(watch + QStringLiteral("/after.txt")));
        QVERIFY(notifications > 0);
    }

    void oneShotRunSortsWhatIsThere()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        for (int i = 0; i < 5; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        TestEnvironment::write_file(watch + QStringLiteral("/keep.pdf"));
        // The third argument runs one pass over the existing files; the thread then ends by
        // itself, so wait() suffices without stop().
        SortingThread worker(watch, notifier(), true);
        worker.start();
        QVERIFY(worker.wait(20000));
        QCOMPARE(files_in(docs).size(), 5);
        QCOMPARE(files_in(watch), QStringList{QStringLiteral("keep.pdf")});
        QCOMPARE(notifications.load(), 6);  // the folder made, five files moved
        QVERIFY(!worker.running);
    }

    // A stop during the pass does not cut it short.
    void stopDuringOneShotPass()
    {
        for (int i = 0; i < 50; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        SortingThread worker(watch, notifier(), true);
        // Asks the worker to stop at the first file it tries; the counts below require the pass to
        // go on to all 50 anyway.
        on_line = [&](const QString &message) {
            if (message.startsWith(QStringLiteral("Attempting to sort file: ")))
                worker.stop();
        };
        worker.start();
        QVERIFY(worker.wait(20000));
        QCOMPARE(count_starting(QStringLiteral("INFO Attempting to sort file: ")), 50);
        int examined = 0;
        // No rule exists here, yet each examined file leaves one "File Sorted" entry, so 50 files
        // give 50 entries.
        for (const Log &entry : Log::all())
            examined += entry.title == QStringLiteral("File Sorted");
        QCOMPARE(examined, 50);
    }

    // Crosses the run mode with when stop() comes: before start(), or once the handler announces
    // itself.
    void stopBeforeTheRunBegins_data()
    {
        QTest::addColumn<bool>("run_once");
        QTest::addColumn<bool>("before_start");
        QTest::newRow("one-shot, stopped before start()") << true << true;
        QTest::newRow("one-shot, stopped while the handler is made") << true << false;
        QTest::newRow("continuous, stopped before start()") << false << true;
        QTest::newRow("continuous, stopped while the handler is made") << false << false;
    }

    void stopBeforeTheRunBegins()
    {
        QFETCH(bool, run_once);
        QFETCH(bool, before_start);
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        SortingThread worker(watch, notifier(), run_once);
        // Stopping before start() must not be lost when the thread begins.
        if (before_start)
            worker.stop();
        else
            on_line = [&](const QString &message) {
                if (message.startsWith(QStringLiteral("EventHandler initialized")))
                    worker.stop();
            };
        worker.start();
        QVERIFY(worker.wait(10000));
        QVERIFY(!worker.running);
        // A continuous run ends before it watches anything; a one-shot run still makes its pass
        // (no rule matches here, so the file is only examined).
        QStringList expected({QStringLiteral("DEBUG Timer started with interval 1000 ms."),
                              QStringLiteral("INFO EventHandler initialized with desktop path: ") + watch});
        if (run_once)
            expected << QStringLiteral("INFO Attempting to sort file: ") + watch + QStringLiteral("/a.txt");
        // The whole list is compared, so any extra line, such as one from starting to watch, fails
        // the case.
        QCOMPARE(lines_now(), expected);
        // Only the one-shot pass stores an entry, for its one examined file.
        QCOMPARE(Log::all().size(), run_once ? 1 : 0);
        QVERIFY(QFileInfo::exists(watch + QStringLiteral("/a.txt")));
    }

    void missingWatchFolder_data()
    {
        QTest::addColumn<bool>("run_once");
        QTest::newRow("continuous") << false;
        QTest::newRow("one-shot") << true;
    }

    void missingWatchFolder()
    {
        QFETCH(bool, run_once);
        // Never created, so both modes fail at their first access to the folder.
        const QString missing = base + QStringLiteral("/missing");
        SortingThread worker(missing, notifier(), run_once);
        worker.start();
        QVERIFY(worker.wait(10000));
        QVERIFY(!worker.running);

        const QString start = run_once ? QStringLiteral("Failed to list watch folder: %1. Error: ").arg(missing)
                                       : QStringLiteral("Cannot watch folder %1: ").arg(missing);
        const QStringList now = lines_now();
        // Exactly three lines, the last being the error.
        QCOMPARE(now.size(), 3);
        QVERIFY2(now.last().startsWith(QStringLiteral("ERROR ") + start), qPrintable(now.last()));
        const QVector<Log> entries = Log::all();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().title, QStringLiteral("File Sorting Activity"));
        // The stored entry's message equals the error line without its "ERROR " prefix.
        QCOMPARE(QStringLiteral("ERROR ") + entries.first().message, now.last());
        // One notification even though nothing was sorted.
        QCOMPARE(notifications.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSortingThread)
#include "TestSortingThread.moc"
