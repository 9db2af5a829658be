#include "DatabaseHolder.h"
#include "FuseMount.h"
#include "TestEnvironment.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Locations.h"
#include "sorting/SortingThread.h"
#include "sorting/UndoRun.h"
#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The worker with the real watcher, real files and a real thread: continuous and one-shot runs,
// and how each ends.
class TestSortingThread : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QTemporaryDir base_dir;
    QString base;
    QString watch;
    QString docs;

    // Lines come from the worker and the watcher's thread while the test thread reads them.
    QMutex lines_lock;
    QStringList lines;
    std::function<void(const QString &)> on_line;  // runs on the writing thread
    int notifications = 0;                         // delivered on the test's thread

    QStringList lines_now()
    {
        QMutexLocker locker(&lines_lock);
        return lines;
    }

    bool has_line(const QString &line) { return lines_now().contains(line); }

    int count_starting(const QString &start)
    {
        const QStringList now = lines_now();
        return int(std::count_if(now.begin(), now.end(), [&](const QString &line) { return line.startsWith(start); }));
    }

    // A worker for the watch folders (the watch folder alone when none are given) whose
    // notifications are counted.
    std::unique_ptr<SortingThread> make_worker(bool run_once, const QStringList &folders = {})
    {
        auto worker = std::make_unique<SortingThread>(folders.isEmpty() ? QStringList{watch} : folders, run_once);
        connect(worker.get(), &SortingThread::logs_updated_signal, this, [this] { ++notifications; });
        return worker;
    }

    // A continuous run on the watch folders, watching once this returns; it ends with the test.
    std::unique_ptr<SortingThread> start_continuous_run(const QStringList &folders = {})
    {
        auto worker = make_worker(false, folders);
        worker->start();
        if (!QTest::qWaitFor([&] { return worker->watching(); }, 5000))
            return nullptr;
        return worker;
    }

    // How a run ended, as its finished signal told.
    struct Ending
    {
        EventHandler::Pass pass;
        QString failure;
    };
    static bool wait_for_end(QSignalSpy &finished, Ending *ending)
    {
        if (finished.isEmpty() && !finished.wait(30000))
            return false;
        ending->pass = finished.first().at(0).value<EventHandler::Pass>();
        ending->failure = finished.first().at(1).toString();
        return finished.size() == 1;
    }

    static void set_settle_ms(int milliseconds)
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("sorting/settle_ms"), milliseconds);
    }

    static void set_remote_times(int quiet_s, int scan_s)
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("sorting/remote_quiet_s"), quiet_s);
        settings.setValue(QStringLiteral("sorting/remote_scan_s"), scan_s);
    }

    static int thread_count()
    {
        return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }

    // Has the worker of a continuous run examine one more file: what it would still do to the
    // files before, it has done by then. The file is moved where a rule takes it.
    bool worker_caught_up()
    {
        const QString path = TestEnvironment::write_file(watch + QStringLiteral("/sentinel.txt"));
        return QTest::qWaitFor([&] { return has_line(QStringLiteral("INFO Attempting to sort file: ") + path); },
                               10000);
    }

    static QStringList files_in(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The moves of the latest run as the journal holds them: each source once, or a move was made
    // twice.
    static QStringList journal_sources()
    {
        QStringList sources;
        for (const ActionJournal &move : ActionJournal::latest_run())
            sources << move.source.text();
        sources.sort();
        return sources;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_dir.isValid());
        base = base_dir.path();
        watch = base + QStringLiteral("/watch");
        docs = base + QStringLiteral("/Docs");
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            const char *name = DiagnosticLog::level_name(level);
            {
                QMutexLocker locker(&lines_lock);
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
        TestEnvironment::remove_tree(base);
        QVERIFY(QDir().mkpath(watch));
        QMutexLocker locker(&lines_lock);
        lines.clear();
        on_line = {};
        notifications = 0;
        SafeMove::set_lease_refusal_for_tests(0);
        SafeMove::set_remote_folder_for_tests({});
        set_settle_ms(1000);  // the pauses of the writers below are measured against it
    }

    void continuousRun()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), watch + QStringLiteral("/Inside"));
        const QString present = TestEnvironment::write_file(watch + QStringLiteral("/present.txt"), "before");
        const int threads_before = thread_count();
        const auto run = start_continuous_run();
        QVERIFY(run);
        SortingThread &worker = *run;

        // A new file, and one that was there before the run and is written to.
        TestEnvironment::write_file(watch + QStringLiteral("/new.txt"), "new");
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList{QStringLiteral("new.txt")}, 10000);
        QVERIFY(QFileInfo::exists(present));
        QFile written(present);
        QVERIFY(written.open(QIODevice::Append));
        written.write(" and after");
        written.close();
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs),
                                  QStringList({QStringLiteral("new.txt"), QStringLiteral("present.txt")}), 10000);

        // Renamed into the folder, renamed within it, sorted into a folder inside it.
        const QString outside = TestEnvironment::write_file(base + QStringLiteral("/outside/in.txt"), "in");
        QVERIFY(QFile::rename(outside, watch + QStringLiteral("/in.txt")));
        const QString draft = TestEnvironment::write_file(watch + QStringLiteral("/draft.wip"), "draft");
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("DEBUG Buffered event: modified for file: ") + draft)
                                     || has_line(QStringLiteral("DEBUG Buffered event: created for file: ") + draft),
                                 10000);
        QVERIFY(QFile::rename(draft, watch + QStringLiteral("/report.pdf")));
        QTRY_COMPARE_WITH_TIMEOUT(
            files_in(docs),
            QStringList({QStringLiteral("in.txt"), QStringLiteral("new.txt"), QStringLiteral("present.txt")}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(files_in(watch + QStringLiteral("/Inside")),
                                  QStringList{QStringLiteral("report.pdf")}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("DEBUG Ignored event for file in subdirectory: ") + watch
                                          + QStringLiteral("/Inside/report.pdf")),
                                 10000);

        // Moved out of the folder before it could be sorted: dropped as a deletion.
        const QString leaving = TestEnvironment::write_file(watch + QStringLiteral("/leaving.wip"), "x");
        QVERIFY(QFile::rename(leaving, base + QStringLiteral("/outside/leaving.wip")));
        QTRY_VERIFY_WITH_TIMEOUT(
            has_line(QStringLiteral("DEBUG Event type deleted for file: %1 is not handled.").arg(leaving)), 10000);

        // A new subfolder: its files are ignored; moved away, it is forgotten.
        QVERIFY(QDir().mkpath(watch + QStringLiteral("/sub")));
        const QString nested = TestEnvironment::write_file(watch + QStringLiteral("/sub/nested.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("DEBUG Ignored event for file in subdirectory: ") + nested),
                                 10000);
        QVERIFY(QDir().rename(watch + QStringLiteral("/sub"), base + QStringLiteral("/outside/sub")));
        TestEnvironment::write_file(base + QStringLiteral("/outside/sub/soon.txt"));
        TestEnvironment::write_file(watch + QStringLiteral("/last.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(files_in(docs).contains(QStringLiteral("last.txt")), 10000);
        TestEnvironment::write_file(base + QStringLiteral("/outside/sub/later.txt"));
        TestEnvironment::write_file(watch + QStringLiteral("/very_last.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(files_in(docs).contains(QStringLiteral("very_last.txt")), 10000);
        for (const QString &name :
             {QStringLiteral("nested.txt"), QStringLiteral("soon.txt"), QStringLiteral("later.txt")})
            QVERIFY(QFileInfo::exists(base + QStringLiteral("/outside/sub/") + name));
        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);
        for (const QString &line : lines_now()) {
            // A change made in the moving folder while the move is still being read may be
            // reported under the old path, which lies in a subfolder; afterwards nothing is.
            QVERIFY2(!line.contains(QStringLiteral("later.txt")), qPrintable(line));
            QVERIFY2(!line.startsWith(QStringLiteral("DEBUG Buffered")) || !line.contains(QStringLiteral("/sub/")),
                     qPrintable(line));
        }

        QSignalSpy finished(&worker, &SortingThread::finished);
        worker.stop();
        Ending ending;
        QVERIFY(wait_for_end(finished, &ending));
        QVERIFY(!worker.isRunning());
        QVERIFY(!worker.watching());
        QCOMPARE(ending.failure, QString());
        // Stopped: the worker's thread and the watcher's are gone, so nothing is watched any more.
        QTRY_COMPARE(thread_count(), threads_before);  // an ended thread leaves the list a moment later
        QTRY_VERIFY(notifications > 0);
    }

    // A program that keeps its file open and goes on writing (a recorder, a log) with a pause
    // longer than the settle time: the file moves only once closed, whole, to another volume; also
    // on a file system without leases, where the processes holding the file are asked instead.
    void writerKeepingTheFileOpen_data()
    {
        QTest::addColumn<int>("lease_refusal");
        QTest::newRow("leases") << 0;
        QTest::newRow("no leases") << EINVAL;
    }

    void writerKeepingTheFileOpen()
    {
        QFETCH(int, lease_refusal);
        SafeMove::set_lease_refusal_for_tests(lease_refusal);
        // Without leases, a file moves to another volume only once every process is seen not to
        // write it.
        if (SafeMove::being_written(
                FilePath::to_fs(TestEnvironment::write_file(base + QStringLiteral("/nobody_writes.txt")))))
            QSKIP("The open files of some process can't be read here");
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        SortingRule::create(QStringLiteral("*"), QStringLiteral("log"), memory.path());
        const auto worker = start_continuous_run();
        QVERIFY(worker);

        const QString path = watch + QStringLiteral("/recorder.log");
        QByteArray written;
        QScopedPointer<QThread> writer(QThread::create([&] {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return;
            for (int i = 0; i < 20; ++i) {
                const QByteArray line = "line " + QByteArray::number(i) + '\n';
                file.write(line);
                file.flush();
                written += line;
                QThread::msleep(i == 9 ? 3000 : 100);
            }
        }));
        writer->start();
        QVERIFY(writer->wait(30000));
        const QString arrived = memory.path() + QStringLiteral("/recorder.log");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(arrived), 10000);

        QFile file(arrived);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
        QCOMPARE(written.count('\n'), 20);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(count_starting(QStringLiteral("INFO File %1 is still being written by another program").arg(path)), 1);
        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);
    }

    // A file on a network folder that another computer appends to now and then, its writes
    // unseen by leases and notifications: a pass leaves it, saying why; continuous sorting finds
    // its changes by looking at the folder again and again, and moves it to another volume only
    // once it has been unchanged for the quiet time, whole. The network folder is a real FUSE
    // mount written to from behind where one can be made, else a folder the test has taken for one.
    void networkFolderWrittenFromElsewhere_data()
    {
        QTest::addColumn<bool>("fuse");
        QTest::newRow("FUSE mount written from behind") << true;
        QTest::newRow("folder taken for a network one") << false;
    }

    void networkFolderWrittenFromElsewhere()
    {
        QFETCH(bool, fuse);
        set_remote_times(2, 1);
        FuseMount mount;
        const QString share = fuse ? base + QStringLiteral("/share") : watch;
        const QString behind = fuse ? base + QStringLiteral("/behind") : watch;
        QString why_not;
        if (fuse && !mount.mount(behind, share, &why_not))
            QSKIP(qPrintable(why_not));
        if (!fuse)
            SafeMove::set_remote_folder_for_tests(FilePath::to_fs(share));
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        SortingRule::create(QStringLiteral("*"), QStringLiteral("log"), memory.path());
        QByteArray written;
        const auto append = [&](int line) {
            QFile file(behind + QStringLiteral("/recorder.log"));
            if (!file.open(QIODevice::Append))
                return false;
            written += "line " + QByteArray::number(line) + '\n';
            file.write("line " + QByteArray::number(line) + '\n');
            return true;
        };
        QVERIFY(append(0));
        const QString path = share + QStringLiteral("/recorder.log");
        const QString held = QStringLiteral("INFO File %1 lies on a network or FUSE file system, where another "
                                            "computer may still be writing it; it is left where it is until it has "
                                            "been unchanged for 2 s.")
                                 .arg(path);

        const auto pass = make_worker(true, {share});
        QSignalSpy passed(pass.get(), &SortingThread::finished);
        pass->start();
        Ending ending;
        QVERIFY(wait_for_end(passed, &ending));
        QCOMPARE(ending.pass.moved, 0);
        QCOMPARE(lines_now().count(held), 1);
        QVERIFY(QFileInfo::exists(path));

        const auto worker = start_continuous_run({share});
        QVERIFY(worker);
        if (fuse)
            QVERIFY(has_line(QStringLiteral("INFO Watch folder %1 lies on a network or FUSE file system; it is "
                                            "looked at every 1 s for what other computers write there.")
                                 .arg(share)));
        // A line every half second for three seconds, each write opening and closing the file.
        for (int line = 1; line <= 6; ++line) {
            QThread::msleep(500);
            QVERIFY(append(line));
        }
        const QString arrived = memory.path() + QStringLiteral("/recorder.log");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(arrived), 20000);
        QFile file(arrived);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(lines_now().count(held), 2);  // the pass's and the continuous run's
        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);
    }

    // A watch folder vanishes while another program holds the program database: the loss is
    // reported and its entry waits; sorting goes on, and the entry is written once the database
    // is free.
    void watchFolderGoneWhileTheDatabaseIsHeld()
    {
        const QString further = base + QStringLiteral("/further");
        QVERIFY(QDir().mkpath(further));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const auto worker = start_continuous_run({watch, further});
        QVERIFY(worker);
        DatabaseHolder holder;
        QVERIFY(holder.hold(Database::path()));

        TestEnvironment::remove_tree(further);
        const QString lost =
            QStringLiteral("Watch folder %1 is gone; sorting goes on as soon as it exists again.").arg(further);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("ERROR ") + lost), 10000);
        const QString waits = QStringLiteral("ERROR The activity log can't be written yet: database is locked");
        QTRY_COMPARE_WITH_TIMEOUT(count_starting(waits), 1, 20000);
        QVERIFY(worker->isRunning());
        QVERIFY(holder.release());

        TestEnvironment::write_file(watch + QStringLiteral("/after.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList{QStringLiteral("after.txt")}, 20000);
        QVERIFY(TestEnvironment::activity().contains(lost));
        QCOMPARE(count_starting(QStringLiteral("ERROR ")), 2);
        QVERIFY(worker->isRunning());
    }

    // A one-shot pass whose records wait for a lock taken in its middle says so, and quitting
    // ends it while the lock is still held, each move it made named.
    void quitEndsAPassThatWaitsForTheDatabase()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const int files = 100;
        for (int i = 0; i < files; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        QSemaphore locked;
        QSemaphore release;
        QScopedPointer<QThread> locker(QThread::create([&] {
            Database::connection().run(QStringLiteral("BEGIN EXCLUSIVE"));
            locked.release();
            release.acquire();
            Database::connection().run(QStringLiteral("COMMIT"));
        }));
        std::atomic<bool> taken{false};
        on_line = [&](const QString &message) {  // on the worker's thread: it goes on once the lock is held
            if (message.startsWith(QStringLiteral("Successfully moved")) && !taken.exchange(true)) {
                locker->start();
                locked.acquire();
            }
        };
        const auto worker = make_worker(true);
        QSignalSpy waiting(worker.get(), &SortingThread::waiting_for_database);
        QSignalSpy finished(worker.get(), &SortingThread::finished);
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), 20000);
        QCOMPARE(waiting.first().at(0).toBool(), true);

        worker->interrupt();
        Ending ending;
        QVERIFY(wait_for_end(finished, &ending));
        QVERIFY(locker->isRunning());  // ended while the lock is held
        release.release();
        QVERIFY(locker->wait(10000));
        QCOMPARE(ending.pass.stopped, QStringLiteral("sorting was stopped"));
        QCOMPARE(waiting.last().at(0).toBool(), false);
        const int moved = files - files_in(watch).size();
        QCOMPARE(ending.pass.moved, moved);
        QCOMPARE(lines_now().filter(QStringLiteral("is not in the activity log: sorting stopped")).size(), moved);
    }

    // A file appended line by line, opened and closed for each line, with gaps shorter than the
    // settle time, arrives as one file.
    void slowAppendsStayOneFile()
    {
        const int settle_ms = 600;
        set_settle_ms(settle_ms);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const auto worker = start_continuous_run();
        QVERIFY(worker);

        for (int i = 0; i < 7; ++i) {
            QFile file(watch + QStringLiteral("/append.txt"));
            QVERIFY(file.open(QIODevice::Append));
            file.write("line " + QByteArray::number(i) + '\n');
            file.close();
            QThread::msleep(settle_ms / 5);
        }
        // Once the watch folder is empty every line has been moved, whole or in fragments.
        QTRY_COMPARE_WITH_TIMEOUT(files_in(watch), QStringList(), 10000);
        QCOMPARE(files_in(docs), QStringList{QStringLiteral("append.txt")});
        QFile file(docs + QStringLiteral("/append.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 7);
        QCOMPARE(files_in(watch), QStringList());
    }

    // Downloads as browsers make them, with a rule that takes every file: an empty placeholder
    // under the final name beside the growing ".part" file, renamed over it at the end; and a
    // ".crdownload" file renamed twice. Each arrives once, whole, under its final name.
    void browserDownloads()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), docs);
        const auto worker = start_continuous_run();
        QVERIFY(worker);

        const QByteArray x_pdf = QFile::encodeName(watch + QStringLiteral("/x.pdf"));
        TestEnvironment::write_file(watch + QStringLiteral("/x.pdf"), QByteArray());
        QFile part(watch + QStringLiteral("/x.pdf.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        QByteArray x_content;
        const QString unconfirmed = watch + QStringLiteral("/Unconfirmed 42.crdownload");
        QByteArray y_content;
        for (int chunk = 0; chunk < 10; ++chunk) {
            const QByteArray data(4096, char('a' + chunk));
            part.write(data);
            part.flush();
            x_content += data;
            QFile crdownload(unconfirmed);
            QVERIFY(crdownload.open(QIODevice::Append));
            crdownload.write(data);
            y_content += data;
            crdownload.close();
            QThread::msleep(300);
        }
        part.close();
        QVERIFY(::rename(QFile::encodeName(part.fileName()).constData(), x_pdf.constData()) == 0);
        QVERIFY(QFile::rename(unconfirmed, watch + QStringLiteral("/y.pdf.crdownload")));
        QVERIFY(QFile::rename(watch + QStringLiteral("/y.pdf.crdownload"), watch + QStringLiteral("/y.pdf")));

        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList({QStringLiteral("x.pdf"), QStringLiteral("y.pdf")}),
                                  10000);
        for (const auto &[name, content] :
             {std::pair{QStringLiteral("x.pdf"), x_content}, {QStringLiteral("y.pdf"), y_content}}) {
            QFile file(docs + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
        QVERIFY(worker_caught_up());
        QTRY_COMPARE(files_in(docs),
                     QStringList({QStringLiteral("sentinel.txt"), QStringLiteral("x.pdf"), QStringLiteral("y.pdf")}));
        QCOMPARE(files_in(watch), QStringList());
        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);
    }

    // A rule whose destination is the watch folder leaves the file as it is, once.
    void destinationIsTheWatchFolder()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), watch);
        const auto worker = start_continuous_run();
        QVERIFY(worker);

        const QString report = TestEnvironment::write_file(watch + QStringLiteral("/report.pdf"), "report");
        const QString stays =
            QStringLiteral("INFO File %1 already lies in its destination folder %2; it stays where it is.")
                .arg(report, watch);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(stays), 10000);
        QVERIFY(worker_caught_up());
        QCOMPARE(files_in(watch), QStringList({QStringLiteral("report.pdf"), QStringLiteral("sentinel.txt")}));
        QCOMPARE(lines_now().count(stays), 1);
    }

    // The watch folder is removed while watched and made again: the loss is reported, and the new
    // folder is watched, what was put into it meanwhile included.
    void watchFolderRemovedAndMadeAgain()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const auto worker = start_continuous_run();
        QVERIFY(worker);

        TestEnvironment::remove_tree(watch);
        const QString lost =
            QStringLiteral("Watch folder %1 is gone; sorting goes on as soon as it exists again.").arg(watch);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("ERROR ") + lost), 10000);

        QVERIFY(QDir().mkpath(watch));
        TestEnvironment::write_file(watch + QStringLiteral("/early.txt"));
        const QString back = QStringLiteral("Watch folder %1 exists again; watching it.").arg(watch);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("INFO ") + back), 10000);
        TestEnvironment::write_file(watch + QStringLiteral("/late.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs),
                                  QStringList({QStringLiteral("early.txt"), QStringLiteral("late.txt")}), 10000);
        QCOMPARE(count_starting(QStringLiteral("ERROR ")), 1);  // the loss, once
        QVERIFY(worker->isRunning());
        worker->stop();
        QVERIFY(worker->wait(10000));
        QStringList activity;
        for (const Log &entry : Log::all())
            activity << entry.message;
        QVERIFY(activity.contains(lost));
        QVERIFY(activity.contains(back));
    }

    // One watcher on three folders, one of them on another file system, with bursts written into
    // two of them at once: every file is moved once, none is left, none moved twice, and the
    // third folder's file that lay there before the run stays.
    void burstsInTwoOfThreeFolders()
    {
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        const QString quiet = base + QStringLiteral("/quiet");
        QVERIFY(QDir().mkpath(quiet));
        TestEnvironment::write_file(quiet + QStringLiteral("/before.txt"));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const auto worker = start_continuous_run({watch, memory.path(), quiet});
        QVERIFY(worker);

        const int per_folder = 150;
        QStringList expected{QStringLiteral("sentinel.txt")};
        QStringList sources{watch + QStringLiteral("/sentinel.txt")};
        const auto burst = [&](const QString &folder, const QString &prefix) {
            for (int i = 0; i < per_folder; ++i) {
                const QString name = QStringLiteral("%1%2.txt").arg(prefix).arg(i);
                expected << name;
                sources << folder + QLatin1Char('/') + name;
            }
            return QThread::create([folder, prefix, per_folder] {
                for (int i = 0; i < per_folder; ++i)
                    TestEnvironment::write_file(folder + QStringLiteral("/%1%2.txt").arg(prefix).arg(i), "burst");
            });
        };
        QScopedPointer<QThread> first(burst(watch, QStringLiteral("a")));
        QScopedPointer<QThread> second(burst(memory.path(), QStringLiteral("b")));
        first->start();
        second->start();
        QVERIFY(first->wait(30000));
        QVERIFY(second->wait(30000));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs).size(), 2 * per_folder, 30000);
        QVERIFY(worker_caught_up());
        expected.sort();
        sources.sort();
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), expected, 10000);
        QCOMPARE(files_in(watch), QStringList());
        QCOMPARE(files_in(memory.path()), QStringList());
        QCOMPARE(files_in(quiet), QStringList{QStringLiteral("before.txt")});
        worker->stop();
        QVERIFY(worker->wait(10000));
        QCOMPARE(journal_sources(), sources);
        QCOMPARE(count_starting(QStringLiteral("INFO Successfully moved ")), sources.size());
        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);
    }

    // A further folder removed while watched and made again: the loss is reported once, the other
    // folder is watched on meanwhile, and the new folder is watched, what was put into it
    // meanwhile included.
    void furtherFolderRemovedAndMadeAgain()
    {
        const QString further = base + QStringLiteral("/further");
        QVERIFY(QDir().mkpath(further));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const auto worker = start_continuous_run({watch, further});
        QVERIFY(worker);

        TestEnvironment::remove_tree(further);
        const QString lost =
            QStringLiteral("Watch folder %1 is gone; sorting goes on as soon as it exists again.").arg(further);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("ERROR ") + lost), 10000);
        QVERIFY(worker->watching());
        TestEnvironment::write_file(watch + QStringLiteral("/meanwhile.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList{QStringLiteral("meanwhile.txt")}, 10000);

        QVERIFY(QDir().mkpath(further));
        TestEnvironment::write_file(further + QStringLiteral("/early.txt"));
        const QString back = QStringLiteral("Watch folder %1 exists again; watching it.").arg(further);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(QStringLiteral("INFO ") + back), 10000);
        TestEnvironment::write_file(further + QStringLiteral("/late.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(
            files_in(docs),
            QStringList({QStringLiteral("early.txt"), QStringLiteral("late.txt"), QStringLiteral("meanwhile.txt")}),
            10000);
        QCOMPARE(count_starting(QStringLiteral("ERROR ")), 1);
        QVERIFY(TestEnvironment::activity().contains(lost));
        QVERIFY(TestEnvironment::activity().contains(back));
    }

    // A further folder that can't be watched when the run starts is reported once, the others
    // are watched; one that is missing is watched once it exists. A link to the watch folder is
    // that folder under another name: its files are sorted once, under the watch folder's name.
    void furtherFolderNotWatchableAtStart_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << false << "No such file or directory";
        QTest::newRow("a link to the watch folder") << true << "it is watched already as {watch}";
    }

    void furtherFolderNotWatchableAtStart()
    {
        QFETCH(bool, link);
        QFETCH(QString, reason);
        const QString further = base + QStringLiteral("/further");
        if (link)
            QVERIFY(QFile::link(watch, further));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const auto worker = start_continuous_run({watch, further});
        QVERIFY(worker);
        const QString reported = QStringLiteral("Cannot watch folder %1: %2; it is watched as soon as it can be.")
                                     .arg(further, reason.replace(QStringLiteral("{watch}"), watch));
        QTRY_VERIFY_WITH_TIMEOUT(TestEnvironment::activity().contains(reported), 10000);

        TestEnvironment::write_file(watch + QStringLiteral("/current.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs), QStringList{QStringLiteral("current.txt")}, 10000);
        if (!link) {
            QVERIFY(QDir().mkpath(further));
            TestEnvironment::write_file(further + QStringLiteral("/further.txt"));
            QTRY_COMPARE_WITH_TIMEOUT(
                files_in(docs), QStringList({QStringLiteral("current.txt"), QStringLiteral("further.txt")}), 10000);
        }
        QVERIFY(worker_caught_up());  // some looks for the folder later
        worker->stop();
        QVERIFY(worker->wait(10000));
        QStringList sources{watch + QStringLiteral("/current.txt"), watch + QStringLiteral("/sentinel.txt")};
        if (!link)
            sources << further + QStringLiteral("/further.txt");
        sources.sort();
        QCOMPARE(journal_sources(), sources);
        QCOMPARE(count_starting(QStringLiteral("ERROR ")), 1);
        QCOMPARE(lines_now().count(QStringLiteral("ERROR ") + reported), 1);
    }

    // Two watch folders whose rules send files into each other: a file moves once, to the other
    // folder, and stays there; nothing moves again.
    // A folder added while continuous sorting runs continues the run: Undo Last Run brings back
    // the files moved before the change and those moved after it.
    void folderChangeContinuesTheRun()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const QString further = base + QStringLiteral("/further");
        QVERIFY(QDir().mkpath(further));
        const auto worker = start_continuous_run();
        QVERIFY(worker);
        QStringList sources;
        for (int i = 0; i < 3; ++i)
            sources << TestEnvironment::write_file(watch + QStringLiteral("/before%1.txt").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs).size(), 3, 10000);

        worker->change_watch_folders({watch, further, watch});
        QCOMPARE(worker->watch_folders(), QStringList({watch, further}));
        QTRY_VERIFY_WITH_TIMEOUT(worker->watching(), 10000);
        QVERIFY(has_line(QStringLiteral("INFO Further watch folders: ") + further));
        for (int i = 0; i < 2; ++i)
            sources << TestEnvironment::write_file(further + QStringLiteral("/after%1.txt").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(files_in(docs).size(), 5, 10000);
        QVERIFY(worker->isRunning());
        worker->stop();
        QVERIFY(worker->wait(10000));
        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);

        UndoRun undo({});
        QCOMPARE(undo.run_size(), 5);
        QCOMPARE(undo.carry_out().moved_back, 5);
        for (const QString &source : qAsConst(sources))
            QVERIFY2(QFileInfo::exists(source), qPrintable(source));
        QCOMPARE(files_in(docs), QStringList());
    }

    void foldersWhoseRulesPointAtEachOther()
    {
        const QString other = base + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(other));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), other);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), watch);
        const auto worker = start_continuous_run({watch, other});
        QVERIFY(worker);

        TestEnvironment::write_file(watch + QStringLiteral("/x.pdf"));
        TestEnvironment::write_file(other + QStringLiteral("/y.txt"));
        const QString stays =
            QStringLiteral("INFO File %1 already lies in its destination folder %2; it stays where it is.");
        const QString pdf_stays = stays.arg(other + QStringLiteral("/x.pdf"), other);
        const QString txt_stays = stays.arg(watch + QStringLiteral("/y.txt"), watch);
        QTRY_VERIFY_WITH_TIMEOUT(has_line(pdf_stays) && has_line(txt_stays), 10000);
        // A second move, were there one, would be due before the sentinel written after the files
        // settled where they stay.
        QVERIFY(worker_caught_up());
        QTRY_VERIFY(files_in(watch).contains(QStringLiteral("sentinel.txt")));
        QCOMPARE(files_in(watch), QStringList({QStringLiteral("sentinel.txt"), QStringLiteral("y.txt")}));
        QCOMPARE(files_in(other), QStringList{QStringLiteral("x.pdf")});
        QCOMPARE(count_starting(QStringLiteral("INFO Successfully moved ")), 2);
        QCOMPARE(lines_now().count(pdf_stays), 1);
        QCOMPARE(lines_now().count(txt_stays), 1);
    }

    // Entries that can't be sorted are reported once; a name that is not UTF-8 is sorted.
    void oddEntriesReportedOnce()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), docs);
        const auto worker = start_continuous_run();
        QVERIFY(worker);

        QVERIFY(::mkfifo(QFile::encodeName(watch + QStringLiteral("/pipe")).constData(), 0644) == 0);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray socket_path = QFile::encodeName(watch + QStringLiteral("/sock"));
        qstrncpy(address.sun_path, socket_path.constData(), sizeof address.sun_path);
        QVERIFY(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(QDir().mkpath(base + QStringLiteral("/elsewhere")));
        QVERIFY(QFile::link(base + QStringLiteral("/elsewhere"), watch + QStringLiteral("/folder.lnk")));
        QVERIFY(QFile::link(base + QStringLiteral("/nowhere"), watch + QStringLiteral("/dangling.pdf")));
        const QByteArray latin = QFile::encodeName(watch) + "/caf\xe9.txt";
        const int descriptor = ::open(latin.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(descriptor >= 0);
        ::close(descriptor);

        const QByteArray sorted = QFile::encodeName(docs) + "/caf\xe9.txt";
        QTRY_VERIFY_WITH_TIMEOUT(::access(sorted.constData(), F_OK) == 0, 10000);
        QVERIFY(worker_caught_up());
        // From the watcher's notification to the journal, the name keeps its own bytes.
        const QVector<ActionJournal> journal = ActionJournal::latest_run();
        QVERIFY(!journal.isEmpty());
        QCOMPARE(journal.first().source.native(), latin);
        QCOMPARE(journal.first().target.native(), sorted);
        ::close(socket);

        QCOMPARE(count_starting(QStringLiteral("ERROR")), 0);
        for (const QString &name : QStringList{QStringLiteral("pipe"), QStringLiteral("sock"),
                                               QStringLiteral("folder.lnk"), QStringLiteral("dangling.pdf")})
            QCOMPARE(lines_now().count(
                         QStringLiteral("INFO %1/%2 is not a regular file; it is not sorted.").arg(watch, name)),
                     1);
    }

    void oneShotRunSortsWhatIsThere()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        for (int i = 0; i < 5; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        TestEnvironment::write_file(watch + QStringLiteral("/keep.pdf"));
        const auto worker = make_worker(true);
        QSignalSpy finished(worker.get(), &SortingThread::finished);
        worker->start();
        Ending ending;
        QVERIFY(wait_for_end(finished, &ending));
        QVERIFY(!worker->isRunning());
        QCOMPARE(files_in(docs).size(), 5);
        QCOMPARE(files_in(watch), QStringList{QStringLiteral("keep.pdf")});
        QVERIFY(notifications > 0);  // the activity log changed, announced before the end
        QCOMPARE(ending.pass.moved, 5);
        QCOMPARE(ending.pass.left, 1);
        QCOMPARE(ending.pass.stopped, QString());
        QCOMPARE(ending.failure, QString());
    }

    // A one-shot run goes over every folder in list order; a folder that can't be listed is
    // reported and passed over. Only when none can be listed does the run fail.
    void oneShotRunOverSeveralFolders()
    {
        const QString second = base + QStringLiteral("/second");
        const QString missing = base + QStringLiteral("/missing");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        TestEnvironment::write_file(second + QStringLiteral("/b.txt"));
        TestEnvironment::write_file(second + QStringLiteral("/keep.pdf"));
        auto worker = make_worker(true, {second, missing, watch});
        QSignalSpy finished(worker.get(), &SortingThread::finished);
        worker->start();
        Ending ending;
        QVERIFY(wait_for_end(finished, &ending));
        QCOMPARE(ending.failure, QString());
        QCOMPARE(ending.pass.moved, 2);
        QCOMPARE(ending.pass.left, 1);
        QCOMPARE(files_in(docs), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QStringList moves;
        for (const QString &line : lines_now()) {
            if (line.startsWith(QStringLiteral("INFO Successfully moved ")))
                moves << line;
        }
        QCOMPARE(moves,
                 QStringList({QStringLiteral("INFO Successfully moved %1/b.txt to %2/b.txt").arg(second, docs),
                              QStringLiteral("INFO Successfully moved %1/a.txt to %2/a.txt").arg(watch, docs)}));
        const QString unlisted = QStringLiteral("Failed to list watch folder: %1. Error: ").arg(missing);
        QCOMPARE(count_starting(QStringLiteral("ERROR ") + unlisted), 1);

        worker = make_worker(true, {missing, base + QStringLiteral("/gone")});
        QSignalSpy failed(worker.get(), &SortingThread::finished);
        worker->start();
        QVERIFY(wait_for_end(failed, &ending));
        QVERIFY2(ending.failure.startsWith(unlisted), qPrintable(ending.failure));
    }

    // A stop during the pass does not cut it short.
    void stopDuringOneShotPass()
    {
        for (int i = 0; i < 50; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        const auto worker = make_worker(true);
        on_line = [&](const QString &message) {
            if (message.startsWith(QStringLiteral("Attempting to sort file: ")))
                worker->stop();
        };
        worker->start();
        QVERIFY(worker->wait(20000));
        QCOMPARE(count_starting(QStringLiteral("INFO Attempting to sort file: ")), 50);
        int examined = 0;
        for (const Log &entry : Log::all())
            examined += entry.title == QStringLiteral("File Sorted");
        QCOMPARE(examined, 50);
    }

    // Ending the worker (the program quits) ends its pass between two files, and a stop ends a
    // continuous run's drain there: the file being copied to another volume is finished, nothing
    // further starts, and the rest stays where it lies, whole.
    void endBetweenTwoFiles_data()
    {
        QTest::addColumn<bool>("run_once");
        QTest::newRow("one-shot pass, program quitting") << true;
        QTest::newRow("continuous drain, stopped") << false;
    }

    void endBetweenTwoFiles()
    {
        QFETCH(bool, run_once);
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        const QString destination = memory.path();
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), destination);
        set_settle_ms(100);
        const int files = 200;
        const auto worker = make_worker(run_once);
        QSignalSpy finished(worker.get(), &SortingThread::finished);
        on_line = [&](const QString &message) {
            if (message.startsWith(QStringLiteral("Successfully moved")))
                run_once ? worker->interrupt() : worker->stop();
        };
        const auto content = [](int i) -> QByteArray {
            return QByteArray(4096, char('a' + i % 26)) + QByteArray::number(i);
        };
        if (run_once) {
            for (int i = 0; i < files; ++i)
                TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i), content(i));
            worker->start();
        } else {
            worker->start();
            QTRY_VERIFY_WITH_TIMEOUT(worker->watching(), 5000);
            for (int i = 0; i < files; ++i)
                TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i), content(i));
        }
        Ending ending;
        QVERIFY(wait_for_end(finished, &ending));
        QCOMPARE(files_in(destination).size(), 1);  // no temporary copy beside it
        QCOMPARE(files_in(watch).size(), files - 1);
        QCOMPARE(count_starting(QStringLiteral("INFO Successfully moved")), 1);
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("/f%1.txt").arg(i);
            QFile file(QFileInfo::exists(watch + name) ? watch + name : destination + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(file.readAll(), content(i));
        }
        QCOMPARE(ending.failure, QString());
        if (run_once) {
            QCOMPARE(ending.pass.moved, 1);
            QCOMPARE(ending.pass.stopped, QStringLiteral("sorting was stopped"));
        }
    }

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
        const auto worker = make_worker(run_once);
        QSignalSpy finished(worker.get(), &SortingThread::finished);
        if (before_start)
            worker->stop();
        else
            on_line = [&](const QString &message) {
                if (message.startsWith(QStringLiteral("EventHandler initialized")))
                    worker->stop();
            };
        worker->start();
        Ending ending;
        QVERIFY(wait_for_end(finished, &ending));
        QVERIFY(!worker->isRunning());
        // A continuous run stopped before it began makes nothing, and stopped while it begins it
        // ends before it sorts anything; a one-shot run still makes its pass (no rule matches
        // here, so the file is only examined).
        QStringList expected;
        if (run_once || !before_start)
            expected << QStringLiteral("INFO EventHandler initialized with desktop path: ") + watch;
        if (run_once)
            expected << QStringLiteral("INFO Attempting to sort file: ") + watch + QStringLiteral("/a.txt");
        QCOMPARE(lines_now().filter(QRegularExpression(QStringLiteral("^(INFO|ERROR) "))), expected);
        QCOMPARE(Log::all().size(), run_once ? 1 : 0);
        QVERIFY(QFileInfo::exists(watch + QStringLiteral("/a.txt")));
        QCOMPARE(ending.failure, QString());  // stopped, not failed
        QCOMPARE(ending.pass.left, run_once ? 1 : 0);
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
        const QString missing = base + QStringLiteral("/missing");
        const auto worker = make_worker(run_once, {missing});
        QSignalSpy finished(worker.get(), &SortingThread::finished);
        worker->start();
        Ending ending;
        QVERIFY(wait_for_end(finished, &ending));
        QVERIFY(!worker->isRunning());

        const QString start = run_once ? QStringLiteral("Failed to list watch folder: %1. Error: ").arg(missing)
                                       : QStringLiteral("Cannot watch folder %1: ").arg(missing);
        const QStringList now = lines_now().filter(QRegularExpression(QStringLiteral("^(INFO|ERROR) ")));
        QCOMPARE(now.size(), 2);
        QVERIFY2(now.last().startsWith(QStringLiteral("ERROR ") + start), qPrintable(now.last()));
        QCOMPARE(QStringLiteral("ERROR ") + ending.failure, now.last());  // what the window shows
        const QVector<Log> entries = Log::all();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().title, QStringLiteral("File Sorting Activity"));
        QCOMPARE(QStringLiteral("ERROR ") + entries.first().message, now.last());
        QCOMPARE(notifications, 1);
    }
};

QTEST_GUILESS_MAIN(TestSortingThread)
#include "TestSortingThread.moc"
