// Toggle Sorting and Run Rules Now on the main window, with a real worker and real files.
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "mainwindow/MainForm.h"
#include "sorting/SortingThread.h"
#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/SortingRule.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <atomic>

class TestSortingCommands : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    QString watch;
    QString sorted;
    std::unique_ptr<MainForm> form;
    QMutex lines_lock;
    QStringList debug_lines;
    std::function<void(const QString &)> on_line;  // runs on the writing thread

    SortingCommands *sorting() const { return WindowParts::sorting(*form); }
    const SortingThread *worker() const { return sorting()->worker(); }
    QString status_text() const { return WindowParts::status_label(*form)->text(); }
    bool is_running() const { return worker() && worker()->isRunning(); }

    QAction *toggle_action() const
    {
        for (QAction *action : WindowParts::toolbar(*form)->actions())
            if (action->text() == QStringLiteral("Toggle Sorting"))
                return action;
        return nullptr;
    }

    // The toolbar's and the tray menu's entry (one action), its text in the toolbar (the menus keep
    // "Toggle Sorting"), and the tray icon's mark and tooltip.
    void expect_sorting_shown(bool on, const QString &folder = QString())
    {
        QAction *toggle = toggle_action();
        QVERIFY(toggle && toggle->isCheckable());
        QSystemTrayIcon *tray = WindowParts::tray_icon(*form);
        QVERIFY(tray->contextMenu()->actions().contains(toggle));
        QCOMPARE(toggle->isChecked(), on);
        const auto *button = qobject_cast<QToolButton *>(WindowParts::toolbar(*form)->widgetForAction(toggle));
        QCOMPARE(button->text(), on ? QStringLiteral("Sorting: On") : QStringLiteral("Sorting: Off"));
        QCOMPARE(toggle->text(), QStringLiteral("Toggle Sorting"));
        QCOMPARE(tray->toolTip(),
                 on ? QStringLiteral("OVRIN:Pindle: sorting ") + folder : QStringLiteral("OVRIN:Pindle: not sorting"));
        const QImage plain = QIcon(Locations::app_icon_file()).pixmap(32).toImage();
        QVERIFY(!plain.isNull());
        QCOMPARE(tray->icon().pixmap(32).toImage().convertToFormat(plain.format()) != plain, on);
    }

    QStringList lines()
    {
        QMutexLocker locker(&lines_lock);
        return debug_lines;
    }

private slots:
    void initTestCase()
    {
        MessageBox::setTesting(true);
        FileDialog::setTesting(true);
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &line) {
            if (level == DiagnosticLog::Level::Debug && line.startsWith(QStringLiteral("Sorting ")))
                debug_lines << line;
            if (level == DiagnosticLog::Level::Debug && line == QStringLiteral("Rules running once"))
                debug_lines << line;
            if (on_line)
                on_line(line);
        });
    }

    void init()
    {
        TestEnvironment::clear_database();
        static int round = 0;
        watch = QDir::temp().filePath(
            QStringLiteral("pindle-commands-%1-%2").arg(QCoreApplication::applicationPid()).arg(++round));
        QDir(watch).removeRecursively();
        QDir().mkpath(watch);
        sorted = QDir(watch).filePath(QStringLiteral("sorted"));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), sorted, 1);
        form = std::make_unique<MainForm>();
        sorting()->set_watch_folder(watch);
        MessageBox::clearShown();
        QMutexLocker locker(&lines_lock);
        debug_lines.clear();
    }

    void cleanup()
    {
        on_line = {};
        form.reset();  // stops and joins a running worker
        QDir(watch).removeRecursively();
    }

    void toggleStartsAndStopsContinuousSorting()
    {
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QVERIFY(is_running());
        QVERIFY(!worker()->run_once);
        QCOMPARE(status_text(), QStringLiteral("Sorting started"));
        QTRY_VERIFY(worker()->watching());

        TestEnvironment::write_file(QDir(watch).filePath(QStringLiteral("note.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(sorted).filePath(QStringLiteral("note.txt"))), 10000);

        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QCOMPARE(status_text(), QStringLiteral("Sorting stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);
        QCOMPARE(lines(), QStringList({QStringLiteral("Sorting Started"), QStringLiteral("Sorting Stopped")}));
    }

    // Switched on, sorting tells how many regular files already lay directly in the watch folders,
    // which it leaves to Run Rules Now; with none, "Sorting started" stays.
    void toggleTellsOfFilesAlreadyThere_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << 0 << QStringLiteral("Sorting started");
        QTest::newRow("one") << 1 << QStringLiteral("Sorting started; 1 file was already here; Run Rules Now sorts it");
        QTest::newRow("thirteen") << 13
                                  << QStringLiteral(
                                         "Sorting started; 13 files were already here; Run Rules Now sorts them");
    }

    void toggleTellsOfFilesAlreadyThere()
    {
        QFETCH(int, files);
        QFETCH(QString, status);
        for (int i = 0; i < files; ++i)
            TestEnvironment::write_file(QDir(watch).filePath(QStringLiteral("old %1.txt").arg(i)));
        TestEnvironment::write_file(QDir(watch).filePath(QStringLiteral("folder/inside.txt")));
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        // The count is over once the pool is idle; its answer is then delivered here.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(status_text(), status);
        QCOMPARE(QDir(watch).entryList(QDir::Files).size(), files);  // none of them sorted

        // Stopped before its count is told, the run keeps "Sorting stopped".
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(status_text(), QStringLiteral("Sorting stopped"));
    }

    // The status says what the pass did once it is over: a.txt moved, b.pdf matched no rule.
    void runRulesNowSortsOnceAndReportsThePass()
    {
        TestEnvironment::write_file(QDir(watch).filePath(QStringLiteral("a.txt")));
        TestEnvironment::write_file(QDir(watch).filePath(QStringLiteral("b.pdf")));
        WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        QVERIFY(worker()->run_once);
        QCOMPARE(status_text(), QStringLiteral("Running rules once"));
        expect_sorting_shown(false);
        QTRY_COMPARE_WITH_TIMEOUT(status_text(), QStringLiteral("Rules ran once: 1 moved, 1 left in place"), 10000);
        QVERIFY(!is_running());
        QVERIFY(QFileInfo::exists(QDir(sorted).filePath(QStringLiteral("a.txt"))));
        QVERIFY(QFileInfo::exists(QDir(watch).filePath(QStringLiteral("b.pdf"))));
        QCOMPARE(lines(), QStringList({QStringLiteral("Rules running once")}));
        expect_sorting_shown(false);
    }

    // Another program takes the program database in the middle of a pass: the status says that
    // the pass waits for it; once it is free the pass goes on and says what it did. Quitting
    // meanwhile (what Exit, the tray's Close and a logout do) ends the pass while the lock is
    // still held.
    void statusTellsOfAPassWaitingForTheDatabase_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("lock passes") << false;
        QTest::newRow("quit meanwhile") << true;
    }

    void statusTellsOfAPassWaitingForTheDatabase()
    {
        QFETCH(bool, quit);
        const int files = 100;
        for (int i = 0; i < files; ++i)
            TestEnvironment::write_file(QDir(watch).filePath(QStringLiteral("f%1.txt").arg(i)));
        QSemaphore locked;
        QSemaphore release;
        QScopedPointer<QThread> locker(QThread::create([&] {
            Database::connection().run(QStringLiteral("BEGIN EXCLUSIVE"));
            locked.release();
            release.acquire();
            Database::connection().run(QStringLiteral("COMMIT"));
        }));
        std::atomic<bool> taken{false};
        on_line = [&](const QString &line) {  // on the worker's thread: it goes on once the lock is held
            if (line.startsWith(QStringLiteral("Successfully moved")) && !taken.exchange(true)) {
                locker->start();
                locked.acquire();
            }
        };
        WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        QTRY_COMPARE_WITH_TIMEOUT(status_text(), QStringLiteral("Running rules once: waiting for the program database"),
                                  20000);
        if (quit) {
            sorting()->end_for_quit();  // returns once the worker has ended
            QVERIFY(locker->isRunning());
            release.release();
            QVERIFY(locker->wait(10000));
            QVERIFY(QDir(watch).entryList(QDir::Files).size() > 0);  // the pass ended before its end
            return;
        }
        release.release();
        QVERIFY(locker->wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(status_text(), QStringLiteral("Rules ran once: 100 moved, 0 left in place"), 20000);
        QCOMPARE(QDir(sorted).entryList(QDir::Files).size(), files);
    }

    // A run that ends on a failure says why, and continuous sorting shows as off.
    void failedRunSaysWhy_data()
    {
        QTest::addColumn<bool>("run_once");
        QTest::addColumn<QString>("status");  // its start, {folder} for the missing folder
        QTest::newRow("continuous") << false << "Sorting ended: Cannot watch folder {folder}: ";
        QTest::newRow("one-shot") << true << "Sorting ended: Failed to list watch folder: {folder}. Error: ";
    }

    void failedRunSaysWhy()
    {
        QFETCH(bool, run_once);
        QFETCH(QString, status);
        sorting()->set_watch_folder(QDir(watch).filePath(QStringLiteral("missing")));
        status.replace(QStringLiteral("{folder}"), sorting()->watch_folder());
        if (run_once)
            WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        else
            WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QSignalSpy finished(worker(), &SortingThread::finished);
        QTRY_VERIFY_WITH_TIMEOUT(status_text().startsWith(status), 10000);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(status_text(), QStringLiteral("Sorting ended: ") + finished.first().at(1).toString());
        QVERIFY(!is_running());
        expect_sorting_shown(false);
    }

    // The entry is checked from the start of a continuous run until the user stops it, whichever
    // state the worker is in when the entry is chosen (Qt's own flip of the mark is overruled).
    void checkMarkFollowsTheWorker()
    {
        QAction *toggle = toggle_action();
        expect_sorting_shown(false);
        toggle->trigger();
        QVERIFY(is_running());
        expect_sorting_shown(true, watch);
        sorting()->set_watch_folder(QDir(watch).filePath(QStringLiteral("next")));
        expect_sorting_shown(true, watch);  // the folder of the run, not the next one

        toggle->trigger();  // stopping
        QVERIFY(is_running());
        expect_sorting_shown(false);
        toggle->trigger();  // still stopping: asked again, nothing starts
        expect_sorting_shown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);
        QCoreApplication::processEvents();
        expect_sorting_shown(false);
        QCOMPARE(status_text(), QStringLiteral("Sorting stopped"));

        sorting()->set_watch_folder(watch);
        WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        expect_sorting_shown(false);
        toggle->trigger();  // a one-shot run asked to stop
        QCOMPARE(status_text(), QStringLiteral("Sorting stopped"));
        expect_sorting_shown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);
        QCoreApplication::processEvents();
        expect_sorting_shown(false);

        toggle->trigger();
        expect_sorting_shown(true, watch);
    }

    void runRulesNowWarnsWhileAWorkerRuns()
    {
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        const SortingThread *continuous = worker();
        WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        QCOMPARE(worker(), continuous);
        QVERIFY(!continuous->run_once);
        QCOMPARE(status_text(), QStringLiteral("Sorting started"));
        const MessageBox::Shown box = MessageBox::last();
        QCOMPARE(int(box.kind), int(MessageBox::Kind::Warning));
        QCOMPARE(box.parent, form.get());
        QCOMPARE(box.title, QStringLiteral("Sorting in Progress"));
        QCOMPARE(box.text,
                 QStringLiteral("Sorting is currently active. Please wait for it to complete or stop it "
                                "before running rules manually."));
        // Also while the worker is only stopping.
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QVERIFY(is_running());
        WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(worker(), continuous);
    }

    // Toggle during a one-shot run asks it to stop, yet its pass still runs in full.
    void toggleDuringOneShotLetsThePassComplete()
    {
        TestEnvironment::write_file(QDir(watch).filePath(QStringLiteral("late.txt")));
        WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        const SortingThread *one_shot = worker();
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QCOMPARE(status_text(), QStringLiteral("Sorting stopped"));
        QCOMPARE(worker(), one_shot);
        // Its pass is not cut short, and says so once it is over.
        QTRY_COMPARE_WITH_TIMEOUT(status_text(), QStringLiteral("Rules ran once: 1 moved, 0 left in place"), 10000);
        QVERIFY(QFileInfo::exists(QDir(sorted).filePath(QStringLiteral("late.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);

        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QVERIFY(is_running());
        QVERIFY(!worker()->run_once);
        QCOMPARE(status_text(), QStringLiteral("Sorting started"));
    }

    void toggleWhileStoppingStartsNothing()
    {
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        const SortingThread *first = worker();
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QCOMPARE(worker(), first);
        QCOMPARE(status_text(), QStringLiteral("Sorting stopped"));
        QCOMPARE(lines(),
                 QStringList({QStringLiteral("Sorting Started"), QStringLiteral("Sorting Stopped"),
                              QStringLiteral("Sorting Stopped")}));
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QVERIFY(is_running());
        QCOMPARE(status_text(), QStringLiteral("Sorting started"));
    }

    // Set Default Folder while continuous sorting copies a large file to another volume returns at
    // once: the window goes on handling events while the copy is held; the run then goes on over
    // the new folder, the same run, whose journal holds both moves.
    void setDefaultFolderDuringALongCopy()
    {
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-commands-XXXXXX"));
        QVERIFY(memory.isValid());
        SortingRule::create(QStringLiteral("*"), QStringLiteral("bin"), memory.path(), 1);
        const QString chosen = QDir(watch).filePath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        // The first copy is held until the test lets it go.
        std::atomic<bool> held{false};
        QSemaphore release;
        SafeMove::set_copy_finished_hook([&] {
            if (!held.exchange(true))
                release.acquire();
        });
        struct Unhook
        {
            QSemaphore &release;
            ~Unhook()
            {
                SafeMove::set_copy_finished_hook({});
                release.release();
            }
        } unhook{release};
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QTRY_VERIFY(worker()->watching());
        const SortingThread *run = worker();
        QFile big(QDir(watch).filePath(QStringLiteral("big.bin")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qint64(1) << 30));
        big.close();
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), 30000);

        MessageBox::setNextAnswer(QMessageBox::Yes);
        FileDialog::setNextResult(chosen);
        WindowParts::trigger(*form, QStringLiteral("set_default_folder"));
        QCOMPARE(worker(), run);
        QCOMPARE(worker()->watch_folders(), QStringList{chosen});
        QVERIFY(sorting()->sorting_continuously());
        QVERIFY(!worker()->watching());  // not before the copy is over
        bool handled = false;
        QTimer::singleShot(0, this, [&handled] { handled = true; });
        QTRY_VERIFY(handled);
        QVERIFY(!QFileInfo::exists(QDir(memory.path()).filePath(QStringLiteral("big.bin"))));

        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(memory.path()).filePath(QStringLiteral("big.bin"))), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(worker()->watching(), 10000);
        TestEnvironment::write_file(QDir(chosen).filePath(QStringLiteral("note.bin")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(memory.path()).filePath(QStringLiteral("note.bin"))), 10000);
        QCOMPARE(worker(), run);
        QCOMPARE(ActionJournal::latest_run().size(), 2);
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);
    }

    // The worker takes the watch folder it was started with; a new folder counts from the next run.
    void watchFolderIsCopiedIntoTheWorker()
    {
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        const QString first = worker()->watch_folders().first();
        sorting()->set_watch_folder(QDir(watch).filePath(QStringLiteral("other")));
        QCOMPARE(worker()->watch_folders().first(), first);
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QTRY_VERIFY_WITH_TIMEOUT(!is_running(), 10000);
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        QCOMPARE(worker()->watch_folders().first(), sorting()->watch_folder());
    }
};

QTEST_MAIN(TestSortingCommands)

#include "TestSortingCommands.moc"
