// Starts the real pindle binary with a fresh suite root and home.
#include "TestEnvironment.h"

#include "Startup.h"
#include "core/DiagnosticLog.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// Both folders are temporary and are removed when the sandbox goes out of scope, so each test
// starts from an empty suite root and an empty home.
struct Sandbox
{
    // Given to the started program as its suite root; the program folder and its files are looked
    // up below it.
    QTemporaryDir root;
    // Becomes HOME for the started program, so the default path it writes lies under this folder.
    QTemporaryDir home;
    // Only builds the path: nothing creates the folder here, so a test that writes into it before
    // a start must create it first, as secondStartKeepsStoredData does.
    QString program_folder() const { return root.filePath(QStringLiteral("Pindle")); }
    QString file(const QString &name) const { return QDir(program_folder()).filePath(name); }
};

// Each start gets the sandbox's paths and the offscreen platform, so no display is needed and the
// test's own home is never touched.
void start(QProcess &process, const Sandbox &sandbox)
{
    // The rest of the test's environment is kept, including the binary's path read below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OVRIN_ROOT"), sandbox.root.path());
    environment.insert(QStringLiteral("HOME"), sandbox.home.path());
    // Removed so that HOME is the only home variable the program can find.
    environment.remove(QStringLiteral("USERPROFILE"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // An unset binary variable gives an empty program name, and waitForStarted then fails.
    process.start(QString::fromLocal8Bit(qgetenv("PINDLE_BINARY")), QStringList());
    // The QtTest macro returns only from this helper; the failure is still recorded and the
    // calling test goes on.
    QVERIFY2(process.waitForStarted(), "pindle did not start");
}

// Answers the table names sorted and joined by single spaces, since simplified() turns the tool's
// line breaks into spaces; before the tables exist it answers less, so callers poll it.
QString schema_of(const QString &database)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {database, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")});
    sqlite.waitForFinished();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).simplified();
}

// The open result is not checked: a missing file reads as an empty array.
QByteArray read(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The variables that tell whether a display can show a window; a null value unsets one.
void set_environment(const QByteArray &platform, const QByteArray &display, const QByteArray &wayland)
{
    // A null QByteArray, unlike an empty one, makes the loop unset the variable rather than set it
    // to an empty value.
    const std::pair<const char *, QByteArray> variables[] = {
        {"QT_QPA_PLATFORM", platform}, {"DISPLAY", display}, {"WAYLAND_DISPLAY", wayland}};
    for (const auto &[name, value] : variables) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

// terminate() asks the program to end; after 10 s it is killed so a hung program cannot stall the
// suite.
void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
}

}  // namespace

// Each test but startFailureReported runs the built program as a child process against its own
// sandbox.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesFoldersFilesAndDatabase()
    {
        Sandbox sandbox;
        QProcess pindle;
        start(pindle, sandbox);
        // The schema is created while the program runs, so the check is repeated for up to 20 s
        // instead of read once right after the start.
        QTRY_COMPARE_WITH_TIMEOUT(
            schema_of(sandbox.file(QStringLiteral("pindle.db"))),
            QStringLiteral("filetypes learnedpattern log moveintent movejournal outcome sortingrule watchfolder"),
            20000);
        QVERIFY(QFileInfo(sandbox.file(QStringLiteral("Plugins"))).isDir());
        // The default path is the home's Desktop folder, with no trailing line break.
        QCOMPARE(read(sandbox.file(QStringLiteral("default_path.txt"))),
                 (sandbox.home.path() + QStringLiteral("/Desktop")).toLocal8Bit());
        // The first start must create nothing named Updates at the suite root.
        QVERIFY(!QFileInfo::exists(sandbox.root.filePath(QStringLiteral("Updates"))));
        stop(pindle);
    }

    // Seeds a default path and a rule table with one row, then checks that a start keeps both and
    // adds only the missing tables.
    void secondStartKeepsStoredData()
    {
        Sandbox sandbox;
        // QFile does not create folders, so the program folder is made first.
        QDir().mkpath(sandbox.program_folder());
        QFile saved(sandbox.file(QStringLiteral("default_path.txt")));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write("/somewhere/else\n");
        saved.close();
        QProcess sqlite;
        // The sqlite3 tool creates the database file with one table and one row, a database the
        // program did not write.
        sqlite.start(
            QStringLiteral("sqlite3"),
            {sandbox.file(QStringLiteral("pindle.db")),
             QStringLiteral("CREATE TABLE \"sortingrule\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"keyword\" "
                            "VARCHAR(255) NOT NULL, \"file_type\" VARCHAR(255) NOT NULL, \"destination\" "
                            "VARCHAR(255) NOT NULL, \"enabled\" INTEGER NOT NULL, \"priority\" INTEGER NOT NULL);"
                            "INSERT INTO sortingrule VALUES (5, '*', 'pdf', '/d', 1, 3);")});
        // The database must be complete before the program opens it.
        QVERIFY(sqlite.waitForFinished());

        QProcess pindle;
        start(pindle, sandbox);
        // Reaching the full table list shows that the program has opened and extended the seeded
        // database.
        QTRY_COMPARE_WITH_TIMEOUT(
            schema_of(sandbox.file(QStringLiteral("pindle.db"))),
            QStringLiteral("filetypes learnedpattern log moveintent movejournal outcome sortingrule watchfolder"),
            20000);
        // Stopped before reading, so the program is no longer writing either file.
        stop(pindle);
        // The file is kept byte for byte, trailing line break included.
        QCOMPARE(read(sandbox.file(QStringLiteral("default_path.txt"))), QByteArray("/somewhere/else\n"));
        sqlite.start(QStringLiteral("sqlite3"),
                     {sandbox.file(QStringLiteral("pindle.db")), QStringLiteral("SELECT * FROM sortingrule")});
        QVERIFY(sqlite.waitForFinished());
        // sqlite3 prints each row with its columns separated by |; the row must come back
        // unchanged.
        QCOMPARE(sqlite.readAllStandardOutput(), QByteArray("5|*|pdf|/d|1|3\n"));
    }

    // An ignore pattern that is not a valid wildcard is named once at start; the rest hold.
    void invalidIgnorePatternReported()
    {
        Sandbox sandbox;
        // The middle pattern, an unclosed bracket, is the one invalid entry; the two around it
        // must still be accepted without an error.
        TestEnvironment::write_file(sandbox.file(QStringLiteral("pindle.ini")),
                                    "[sorting]\nignore = *.part, [, *.tmp\n");
        QProcess pindle;
        start(pindle, sandbox);
        QByteArray log;
        // Each read consumes what the process wrote so far, so the output is gathered across
        // retries until the program reports that it listens.
        QTRY_VERIFY_WITH_TIMEOUT((log += pindle.readAllStandardError()).contains("Listening for later starts on"),
                                 20000);
        stop(pindle);
        // Splits the gathered output into lines and keeps those marked as errors; exactly one must
        // name the bad pattern.
        const QStringList errors = QString::fromUtf8(log).split(QLatin1Char('\n')).filter(QStringLiteral("[ERROR]"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(
            errors.first().endsWith(QStringLiteral("[ERROR] The pattern \"[\" of the setting [sorting] ignore is not "
                                                   "a valid wildcard pattern; it is passed over.")),
            qPrintable(errors.first()));
    }

    // A second start against the same suite root asks the first to show its window and ends with
    // status 0, touching no file; a lock left by a killed program blocks nothing.
    void oneInstancePerSuiteRoot()
    {
        Sandbox sandbox;
        QProcess first;
        start(first, sandbox);
        QByteArray first_log;
        QTRY_VERIFY_WITH_TIMEOUT((first_log += first.readAllStandardError()).contains("Listening for later starts on"),
                                 20000);
        // The file is removed once the first start has finished; if the second start ran its own
        // start-up, the file would appear again.
        QFile::remove(sandbox.file(QStringLiteral("default_path.txt")));

        QProcess second;
        start(second, sandbox);
        // The second start must end by itself, not be stopped by the test.
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.readAllStandardError().contains("[INFO] Pindle is already running; its window is shown."),
                 "the second start did not reach the first");
        QVERIFY(!QFileInfo::exists(sandbox.file(QStringLiteral("default_path.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            (first_log += first.readAllStandardError()).contains("Another start asked for the window."), 10000);
        QCOMPARE(first.state(), QProcess::Running);

        // kill() gives the program no chance to clean up, so the lock file stays.
        first.kill();  // leaves its lock behind
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(sandbox.file(QStringLiteral("pindle.lock"))));
        QProcess third;
        start(third, sandbox);
        // The file reappearing shows that the third start took over the stale lock and ran its own
        // start-up.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sandbox.file(QStringLiteral("default_path.txt"))), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        stop(third);
    }

    // A lock left by a killed program in a folder that can't be written can't be taken over: the
    // start says so, as for any folder it can't write, and ends with status 1; it does not take
    // the lock for a running program's and claim to show its window.
    void staleLockInReadOnlyFolder()
    {
        Sandbox sandbox;
        QProcess first;
        start(first, sandbox);
        QByteArray first_log;
        QTRY_VERIFY_WITH_TIMEOUT((first_log += first.readAllStandardError()).contains("Listening for later starts on"),
                                 20000);
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(sandbox.file(QStringLiteral("pindle.lock"))));
        // The stale lock stays in a folder the program can no longer write.
        QVERIFY(TestEnvironment::make_read_only(sandbox.program_folder()));

        QProcess second;
        start(second, sandbox);
        // The result is kept and the folder made writable again before any check, so a failing
        // check cannot leave a read-only folder the temporary directory may fail to remove.
        const bool ended = second.waitForFinished(20000);
        QVERIFY(TestEnvironment::make_writable(sandbox.program_folder()));
        QVERIFY(ended);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        // The path is escaped because it may hold regular-expression characters; \S requires a
        // reason after the colon.
        QVERIFY2(QRegularExpression(QStringLiteral("\\[ERROR\\] Cannot write in the folder %1: \\S")
                                        .arg(QRegularExpression::escape(sandbox.program_folder())))
                     .match(errors)
                     .hasMatch(),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("already running")), qPrintable(errors));
    }

    // A first program that is stopped (SIGSTOP) still has its socket take the request, but never
    // shows its window: the second start says that it does not answer, and ends with status 1.
    void stoppedFirstInstanceDoesNotAnswer()
    {
        Sandbox sandbox;
        QProcess first;
        start(first, sandbox);
        QByteArray first_log;
        QTRY_VERIFY_WITH_TIMEOUT((first_log += first.readAllStandardError()).contains("Listening for later starts on"),
                                 20000);
        // SIGSTOP freezes the first program while its process and socket stay in place.
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);

        QProcess second;
        start(second, sandbox);
        // The result is kept and the first program resumed before any check, so a failing check
        // does not leave it frozen.
        const bool ended = second.waitForFinished(20000);
        ::kill(pid_t(first.processId()), SIGCONT);
        QVERIFY(ended);
        QCOMPARE(second.exitCode(), 1);
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("[ERROR] Pindle is already running but does not answer.")),
                 qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("its window is shown")), qPrintable(errors));

        // Running again, it answers the next start.
        QProcess third;
        // Started after SIGCONT, so the first program can answer this time.
        start(third, sandbox);
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(third.readAllStandardError().contains("[INFO] Pindle is already running; its window is shown."));
        // The first program is still running and must be ended here.
        stop(first);
    }

    // A failed step ends start-up at once with status 1 and a line that names the file and the
    // reason; what comes after the step is never made. The offscreen platform shows no one a box.
    void failedStepEndsStartup_data()
    {
        QTest::addColumn<QString>("obstacle");  // put where a folder or the database must go
        QTest::addColumn<QString>("message");   // {root} stands for the suite root
        QTest::addColumn<bool>("default_path_written");
        // An obstacle ending in a slash is created as a folder; any other is written as a file.
        QTest::newRow("program folder")
            << "Pindle"
            << "Cannot create the folder {root}/Pindle: a file with that name is already there" << false;
        QTest::newRow("plug-in folder")
            << "Pindle/Plugins"
            << "Cannot create the folder {root}/Pindle/Plugins: a file with that name is already there" << false;
        // default_path.txt is expected here, so it is written before the database is opened and
        // after the folders are made.
        QTest::newRow("program database is a folder")
            << "Pindle/pindle.db/"
            << "Cannot open the program database {root}/Pindle/pindle.db: unable to open database file" << true;
        // The file holds the text "not a database " 100 times: 1500 bytes that sqlite does not
        // take for a database.
        QTest::newRow("damaged program database")
            << "Pindle/pindle.db"
            << "Cannot open the program database {root}/Pindle/pindle.db: file is not a database" << true;
    }

    void failedStepEndsStartup()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        QFETCH(bool, default_path_written);
        Sandbox sandbox;
        // The trailing slash chooses between making a folder and writing a file at the obstacle's
        // path.
        if (obstacle.endsWith(QLatin1Char('/')))
            QDir().mkpath(sandbox.root.filePath(obstacle));
        else
            TestEnvironment::write_file(sandbox.root.filePath(obstacle), QByteArray("not a database ").repeated(100));

        QProcess pindle;
        start(pindle, sandbox);
        QVERIFY(pindle.waitForFinished(20000));
        QCOMPARE(pindle.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pindle.exitCode(), 1);
        const QString errors = QString::fromUtf8(pindle.readAllStandardError());
        // replace() changes message in place; escaping makes the whole expected line match
        // literally.
        const QString line = QRegularExpression::escape(message.replace(QStringLiteral("{root}"), sandbox.root.path()));
        // The line must be a date, a time with milliseconds after a comma, the level and the
        // message, with nothing else on that line; the multiline option makes ^ and $ match at
        // each line.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[ERROR\\] %1$").arg(line),
                     QRegularExpression::MultilineOption)
                     .match(errors)
                     .hasMatch(),
                 qPrintable(errors));
        // The file exists only when its step came before the one that failed.
        QCOMPARE(QFileInfo(sandbox.file(QStringLiteral("default_path.txt"))).isFile(), default_path_written);
    }

    // The line is always written; the box only where a display can show it.
    void startFailureReported_data()
    {
        QTest::addColumn<QByteArray>("platform");  // QT_QPA_PLATFORM
        QTest::addColumn<QByteArray>("display");   // DISPLAY
        QTest::addColumn<QByteArray>("wayland");   // WAYLAND_DISPLAY
        QTest::addColumn<bool>("box");
        // A null QByteArray in any column makes set_environment unset that variable.
        QTest::newRow("X display") << QByteArray() << QByteArray(":7") << QByteArray() << true;
        QTest::newRow("Wayland display") << QByteArray() << QByteArray() << QByteArray("wayland-0") << true;
        QTest::newRow("platform named") << QByteArray("xcb") << QByteArray() << QByteArray() << true;
        QTest::newRow("no display") << QByteArray() << QByteArray() << QByteArray() << false;
        // DISPLAY is set, yet the offscreen platform must still show no box.
        QTest::newRow("offscreen platform") << QByteArray("offscreen") << QByteArray(":7") << QByteArray() << false;
    }

    // Calls the start-failure report in this process, with the display variables set per row.
    void startFailureReported()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(bool, box);
        const QString text = QStringLiteral("Cannot open the program database /x/pindle.db: file is not a database");
        QList<QPair<DiagnosticLog::Level, QString>> records;
        // Every log record made during the call is collected; the observer is cleared once the
        // call returns.
        DiagnosticLog::set_observer([&records](DiagnosticLog::Level level, const QString &message) {
            records.append({level, message});
        });
        // The checks below read boxes back through shown() and last(); clearShown() drops those of
        // earlier rows.
        MessageBox::setTesting(true);
        MessageBox::clearShown();
        // Saved before they are changed and restored right after the call, before any check, so a
        // failing check does not leave them changed for later rows and tests.
        const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
        set_environment(platform, display, wayland);
        int argc = 1;
        // A writable array, because argv holds non-const char pointers.
        char name[] = "pindle";
        char *argv[] = {name, nullptr};
        Startup::report_start_failure(argc, argv, text);
        set_environment(saved[0], saved[1], saved[2]);
        DiagnosticLog::set_observer({});

        // Exactly one record: the failure is logged once, whether or not a box is shown.
        QCOMPARE(records.size(), 1);
        QCOMPARE(int(records.first().first), int(DiagnosticLog::Level::Error));
        QCOMPARE(records.first().second, text);
        QCOMPARE(MessageBox::shown().size(), box ? 1 : 0);
        if (box) {
            QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
            QCOMPARE(MessageBox::last().parent, nullptr);
            QCOMPARE(MessageBox::last().title, QStringLiteral("OVRIN:Pindle"));
            QCOMPARE(MessageBox::last().text, text);
        }
    }
};

// Runs the tests under a core application, without a GUI application.
QTEST_GUILESS_MAIN(TestStartup)
#include "TestStartup.moc"
