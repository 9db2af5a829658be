/*
 * Checks the start-up repair of file moves whose intent was recorded but whose outcome was never
 * written. Each test stages a cut-off state on disk and in the program database, calls
 * MoveRepair::repair_interrupted_moves, and then checks the files, the open intents, the journal
 * and the activity log. init resets the database and both temporary trees before every test and
 * every data row, and writes a fresh watch/report.pdf. The /dev/shm folder gives a destination on
 * another file system. One test runs this executable again as a child that kills itself partway
 * through a pass; main sends that child to killed_pass through an environment variable.
 */
#include "TestEnvironment.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Locations.h"
#include "sorting/EventHandler.h"
#include "sorting/MoveRepair.h"
#include "sorting/SortPlanner.h"
#include "sorting/UndoRun.h"
#include "store/ActionIntent.h"
#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <unistd.h>

// Moves cut off before their outcome was written, repaired as at a start: real folders, one of
// them on another file system (/dev/shm), and a real program database.
class TestMoveRepair : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Holds the watch folder and the destination on the same volume; both are rebuilt by init.
    QTemporaryDir base_dir;
    // A temporary folder under /dev/shm, so a move from the watch folder into it has to cross file
    // systems.
    QTemporaryDir shm_dir{QStringLiteral("/dev/shm/pindle-test-XXXXXX")};
    // Set by init to base_dir/watch; EventHandler passes and rule sources read from here.
    QString watch;
    QString source;  // watch/report.pdf

    // The bytes of report.pdf; they contain 'a' characters, so replacing them with 'b' gives
    // different bytes of the same length.
    static const QByteArray content;

    // The folder of the destination: beside the watch folder or on another file system.
    QString destination(bool other_volume) const
    {
        // Both choices end in /Docs, so a target path differs between the two cases only in its
        // root.
        return (other_volume ? shm_dir.path() : base_dir.path()) + QStringLiteral("/Docs");
    }

    // A temporary copy as a move of a process that has ended leaves it.
    static QString leave_temporary_copy(const QString &folder, const QByteArray &bytes)
    {
        // Starts the short-lived command "true" and waits for it, so the id put into the name
        // comes from a process that has already ended, unlike the running test.
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        ended.waitForFinished();
        return TestEnvironment::write_file(
            QStringLiteral("%1/.pindle-move-%2-Ab12Cd").arg(folder).arg(ended.processId()), bytes);
    }

    // To the nanosecond, as a copy of this program keeps them.
    static void copy_times(const QString &from, const QString &to)
    {
        // Giving the target the source's exact modification time means size and time alone can't
        // tell them apart; only the bytes can.
        std::filesystem::last_write_time(FilePath::to_fs(to), std::filesystem::last_write_time(FilePath::to_fs(from)));
    }

    QStringList files_in(const QString &folder) const
    {
        // Hidden is needed because leftover temporary copies have dot names and would otherwise
        // not be listed.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    // Every test depends on both folders; an unusable /dev/shm fails the whole run here.
    void initTestCase()
    {
        // QTemporaryDir is invalid if it could not create its folder.
        QVERIFY(base_dir.isValid());
        QVERIFY(shm_dir.isValid());
    }

    void init()
    {
        // Runs before each test function and each data row, so no intent, journal entry or file
        // carries over.
        TestEnvironment::clear_database();
        TestEnvironment::remove_tree(base_dir.path());
        TestEnvironment::remove_tree(shm_dir.path());
        // Recreated in case remove_tree took the folder itself; base_dir comes back through the
        // mkpath of watch below.
        QVERIFY(QDir().mkpath(shm_dir.path()));
        watch = base_dir.path() + QStringLiteral("/watch");
        QVERIFY(QDir().mkpath(watch));
        // report.pdf is the source for every move these tests stage.
        source = TestEnvironment::write_file(watch + QStringLiteral("/report.pdf"), content);
    }

    // Each state in which a move of sorting can be cut off, on one volume and across two.
    void sortMove_data()
    {
        // Each row is one staged state; "completed" says whether the repair must finish the move
        // rather than leave the source in place.
        QTest::addColumn<bool>("other_volume");
        QTest::addColumn<QString>("at_source");  // "file" or "gone"
        QTest::addColumn<QString>("at_target");  // "none", "copy", "partial", "other bytes", "link", "file"
        QTest::addColumn<bool>("temporary_copy");
        QTest::addColumn<bool>("completed");  // the move is finished, not undone

        // Every state except the hard link is tried both on the same volume and across volumes.
        for (const bool other : {false, true}) {
            // Appends " across volumes" to the row name and fills in the first column, so the rows
            // below list only the remaining four.
            const auto row = [other](const char *name) -> QTestData & {
                return QTest::newRow(QByteArray(QByteArray(name) + (other ? " across volumes" : "")).constData())
                    << other;
            };
            // A five-byte leftover copy with nothing at the target: the repair must delete the
            // copy and keep the source.
            row("temporary copy left") << "file"
                                       << "none" << true << false;
            row("not begun") << "file"
                             << "none" << false << false;
            // The target matches the source in bytes and time while the source still exists: the
            // repair finishes by removing the source and journaling the move.
            row("target whole, source unchanged") << "file"
                                                  << "copy" << false << true;
            // A five-byte target with the source's time: its size gives it away, so it is left as
            // it is.
            row("target partial") << "file"
                                  << "partial" << false << false;
            // Same size and time but different bytes: only a content comparison can tell it is not
            // the source's copy.
            row("target of other bytes, same size and time") << "file"
                                                             << "other bytes" << false << false;
            // Only the target exists, so the move is counted as done and journaled.
            row("source gone, target there") << "gone"
                                             << "file" << false << true;
            // Nothing exists at either end; the intent must still be closed, and the repair still
            // counts it.
            row("both gone") << "gone"
                             << "none" << false << false;
        }
        // Hard links can't span file systems, so this row exists only on one volume; source and
        // target are then one file under two names.
        QTest::newRow("linked but not unlinked") << false << "file"
                                                 << "link" << false << true;
    }

    void sortMove()
    {
        QFETCH(bool, other_volume);
        QFETCH(QString, at_source);
        QFETCH(QString, at_target);
        QFETCH(bool, temporary_copy);
        QFETCH(bool, completed);

        const QString folder = destination(other_volume);
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/report.pdf");
        if (temporary_copy)
            leave_temporary_copy(folder, content.left(5));
        if (at_target == QLatin1String("copy") || at_target == QLatin1String("file")) {
            TestEnvironment::write_file(target, content);
            copy_times(source, target);
        } else if (at_target == QLatin1String("partial")) {
            TestEnvironment::write_file(target, content.left(5));
            copy_times(source, target);
        } else if (at_target == QLatin1String("other bytes")) {
            TestEnvironment::write_file(target, QByteArray(content).replace('a', 'b'));
            copy_times(source, target);
        } else if (at_target == QLatin1String("link")) {
            // link() returns 0 on success; afterwards both names refer to the same bytes.
            QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()), 0);
        }
        // Read before the source may be removed, so the unchanged-target check compares against
        // exactly what was staged.
        const QByteArray target_before = TestEnvironment::read_file(target);
        if (at_source == QLatin1String("gone"))
            QVERIFY(QFile::remove(source));
        const qint64 run_id = 42;
        // Only records the intent of a sort move, as a move does before it starts; no file is
        // touched here.
        ActionIntent::begin_sort(run_id, ActionKind::Move, 0, Path::from_text(source), Path::from_text(target), Path());

        // The return value is the number of intents handled; exactly one was staged.
        QCOMPARE(MoveRepair::repair_interrupted_moves(), 1);

        QVERIFY(ActionIntent::unfinished().isEmpty());
        // Any .pindle-move- temporary copy, staged or made by the repair, must be gone.
        QCOMPARE(files_in(folder).filter(QStringLiteral(".pindle-move-")), QStringList());
        const QString moved = QStringLiteral("Successfully moved %1 to %2").arg(source, target);
        // A finished move must leave exactly one log line and one journal entry for run 42,
        // describing the target as it now lies.
        if (completed) {
            QVERIFY(!QFileInfo::exists(source));
            QCOMPARE(TestEnvironment::read_file(target), content);
            QCOMPARE(TestEnvironment::activity(), QStringList{moved});
            const QVector<ActionJournal> journal = ActionJournal::latest_run();
            QCOMPARE(journal.size(), 1);
            QCOMPARE(journal.first().run_id, run_id);
            QCOMPARE(journal.first().source.text(), source);
            QCOMPARE(journal.first().target.text(), target);
            QCOMPARE(journal.first().size, qint64(content.size()));
            // copy_times made the target's time equal to the source's, so this ties the journal to
            // the file's real time.
            QCOMPARE(journal.first().modified, SortPlanner::state_of(Path::from_text(target)).modified);
        } else {
            // In the "gone" rows there is no source file to compare.
            if (at_source == QLatin1String("file"))
                QCOMPARE(TestEnvironment::read_file(source), content);
            QCOMPARE(TestEnvironment::read_file(target),
                     target_before);  // what this program did not make stays as it was
            // A move that is not finished must leave no trace in the log or the journal.
            QCOMPARE(TestEnvironment::activity(), QStringList());
            QCOMPARE(ActionJournal::latest_run().size(), 0);
        }

        // Repaired once: the next start finds nothing to do.
        QCOMPARE(MoveRepair::repair_interrupted_moves(), 0);
        QCOMPARE(TestEnvironment::activity().size(), completed ? 1 : 0);
    }

    // Each state in which a move back of an undo can be cut off.
    void undoMove_data()
    {
        // Together the three columns describe how far a move back was cut off: only at_sorted
        // means it had not begun; both true means the copy back was whole but the sorted file was
        // not yet removed.
        QTest::addColumn<bool>("at_sorted");  // the file still lies where the run put it
        QTest::addColumn<bool>("at_origin");  // a whole copy, or the file itself, lies at its old place
        QTest::addColumn<bool>("moved_back");

        QTest::newRow("moved back, not recorded") << false << true << true;
        QTest::newRow("copied back whole, copy not yet removed") << true << true << true;
        QTest::newRow("not begun") << true << false << false;
    }

    void undoMove()
    {
        QFETCH(bool, at_sorted);
        QFETCH(bool, at_origin);
        QFETCH(bool, moved_back);

        // made is the folder the run created; its removal is checked once the last file has left
        // it.
        const QString made = shm_dir.path() + QStringLiteral("/Sorted");
        const QString sorted = made + QStringLiteral("/Docs/report.pdf");
        TestEnvironment::write_file(sorted, content);
        copy_times(source, sorted);
        const SortPlanner::FileState state = SortPlanner::state_of(Path::from_text(sorted));
        // Journals a finished sort move from source to sorted, with the size and time just read
        // and made as its created folder, so the repair can recognise the file at either place.
        const ActionJournal move = ActionJournal::record(
            ActionJournal{0, 7, Path::from_text(source), Path::from_text(sorted), state.size, state.modified, QString(),
                          false, Path::from_text(made), ActionKind::Move, 0});
        // Deleting a file simulates how far the move back got before it was cut off.
        if (!at_origin)
            QVERIFY(QFile::remove(source));
        if (!at_sorted)
            QVERIFY(QFile::remove(sorted));
        // Records the intent to move this journaled move back, as an undo does before it starts.
        ActionIntent::begin_undo(move);

        QCOMPARE(MoveRepair::repair_interrupted_moves(), 1);

        QVERIFY(ActionIntent::unfinished().isEmpty());
        // The content must end up in exactly one place: the origin if the move back counts as
        // done, otherwise the sorted path.
        QCOMPARE(TestEnvironment::read_file(moved_back ? source : sorted), content);
        QVERIFY(!QFileInfo::exists(moved_back ? sorted : source));
        // Only a move back that is finished may mark the journal entry undone, which keeps a later
        // Undo from retrying it.
        QCOMPARE(ActionJournal::latest_run().first().undone, moved_back);
        QCOMPARE(TestEnvironment::activity(),
                 moved_back ? QStringList{QStringLiteral("Successfully moved %1 back to %2").arg(sorted, source)}
                            : QStringList());
        // made held nothing but this file, so it goes only when the file leaves it.
        QCOMPARE(QFileInfo::exists(made), !moved_back);  // the folders the run made go with the move back
    }

    // A program database of the layout before actions had kinds, its journal and an intent written
    // as that version wrote them: the start adds the columns, the interrupted move is finished and
    // journaled, and Undo Last Run takes the whole run back.
    void journalAndIntentOfTheEarlierLayout()
    {
        // Dropping these three tables and rebuilding the two old ones leaves the journal and
        // intents without the columns the current layout adds.
        Connection &database = Database::connection();
        for (const char *table : {"movejournal", "moveintent", "outcome"})
            database.run(QStringLiteral("DROP TABLE \"%1\"").arg(QLatin1String(table)));
        database.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"movejournal\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"run_id\" INTEGER NOT "
            "NULL, \"source\" BLOB NOT NULL, \"target\" BLOB NOT NULL, \"size\" INTEGER NOT NULL, \"modified\" "
            "INTEGER NOT NULL, \"moved_at\" DATETIME NOT NULL, \"undone\" INTEGER NOT NULL, \"created_folder\" BLOB "
            "NOT NULL)"));
        database.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"moveintent\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"kind\" INTEGER NOT "
            "NULL, \"run_id\" INTEGER NOT NULL, \"journal_id\" INTEGER NOT NULL, \"source\" BLOB NOT NULL, "
            "\"target\" BLOB NOT NULL, \"created_folder\" BLOB NOT NULL, \"begun_at\" DATETIME NOT NULL)"));
        const QString made = base_dir.path() + QStringLiteral("/Sorted");
        const QString folder = made + QStringLiteral("/Docs");
        const QString moved = folder + QStringLiteral("/a.pdf");
        const QString moved_from = watch + QStringLiteral("/a.pdf");
        // A first move of run 5 that finished before the cut-off; its size and time come from the
        // real file so that an undo accepts it.
        TestEnvironment::write_file(moved, "a");
        const SortPlanner::FileState state = SortPlanner::state_of(Path::from_text(moved));
        database.run(QStringLiteral("INSERT INTO \"movejournal\" (\"run_id\", \"source\", \"target\", \"size\", "
                                    "\"modified\", \"moved_at\", \"undone\", \"created_folder\") VALUES (?, ?, ?, "
                                    "?, ?, ?, 0, ?)"),
                     {5, moved_from.toUtf8(), moved.toUtf8(), state.size, state.modified,
                      QStringLiteral("2024-03-04 10:15:30.123456"), made.toUtf8()});
        // The second move was cut off once the file had its new name, before its outcome was written.
        const QString target = folder + QStringLiteral("/report.pdf");
        // The second move had already renamed report.pdf into place, but no journal row was
        // written for it.
        QVERIFY(QFile::rename(source, target));
        // The intent is of run 5 with an empty created folder, so the repair's journal entry joins
        // the run journaled above.
        database.run(QStringLiteral("INSERT INTO \"moveintent\" (\"kind\", \"run_id\", \"journal_id\", \"source\", "
                                    "\"target\", \"created_folder\", \"begun_at\") VALUES (0, 5, 0, ?, ?, ?, ?)"),
                     {source.toUtf8(), target.toUtf8(), QByteArray(""), QStringLiteral("2024-03-04 10:15:31")});

        // Must add the missing columns before the repair reads the old rows.
        Database::open_and_create_tables();
        // The intent is finished and journaled into run 5, next to the older entry.
        QCOMPARE(MoveRepair::repair_interrupted_moves(), 1);
        QVERIFY(ActionIntent::unfinished().isEmpty());
        const QVector<ActionJournal> run = ActionJournal::latest_run();
        QCOMPARE(run.size(), 2);
        QCOMPARE(run.at(0).run_id, 5);
        QCOMPARE(run.at(1).run_id, 5);
        QCOMPARE(run.at(1).action, ActionKind::Move);

        // An empty argument list is enough here: the undo takes the latest run, now the two
        // journaled moves.
        UndoRun undo({});
        QCOMPARE(undo.pending(), 2);
        const UndoRun::Summary summary = undo.carry_out();
        QCOMPARE(summary.moved_back, 2);
        QVERIFY(summary.stayed.isEmpty());
        QCOMPARE(TestEnvironment::read_file(source), content);
        QCOMPARE(TestEnvironment::read_file(moved_from), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(made));  // the folders the run made went with its last file
        // The repair's log line comes first; the undo then moves files back latest first,
        // report.pdf before a.pdf.
        QCOMPARE(TestEnvironment::activity(),
                 QStringList({QStringLiteral("Successfully moved %1 to %2").arg(source, target),
                              QStringLiteral("Successfully moved %1 back to %2").arg(target, source),
                              QStringLiteral("Successfully moved %1 back to %2").arg(moved, moved_from)}));
    }

    // Sorting and undoing journal each move as an intent before it begins and end the intent with
    // its outcome.
    void movesJournaledBeforeTheyBegin()
    {
        // A destination on the other volume, where the copy-finished hook runs during the move.
        const QString folder = destination(true);
        // A rule that matches every name and sorts it into folder.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), folder);
        QVector<ActionIntent> during;
        // Takes a snapshot of the open intents at the moment the copy ends, before the move has
        // finished.
        SafeMove::set_copy_finished_hook([&during] { during = ActionIntent::unfinished(); });
        EventHandler handler(watch, {});
        handler.process_existing_files();
        QCOMPARE(during.size(), 1);
        QCOMPARE(during.first().kind, ActionIntent::Kind::Sort);
        QCOMPARE(during.first().source.text(), source);
        QCOMPARE(during.first().target.text(), folder + QStringLiteral("/report.pdf"));
        QCOMPARE(during.first().run_id, handler.run_id);
        // The rule's destination did not exist before, so the intent names it as the folder the
        // move creates.
        QCOMPARE(during.first().created_folder.text(), folder);
        // After the move the intent is closed, so only the snapshot shows it.
        QVERIFY(ActionIntent::unfinished().isEmpty());

        during.clear();
        UndoRun undo({});
        QCOMPARE(undo.carry_out().moved_back, 1);
        // Clears the hook so it can't fire in later tests.
        SafeMove::set_copy_finished_hook({});
        QCOMPARE(during.size(), 1);
        QCOMPARE(during.first().kind, ActionIntent::Kind::Undo);
        QCOMPARE(during.first().source.text(), folder + QStringLiteral("/report.pdf"));
        QCOMPARE(during.first().target.text(), source);
        // An undo intent points at the journal entry it reverses, not at a run.
        QCOMPARE(during.first().journal_id, ActionJournal::latest_run().first().id);
        QVERIFY(ActionIntent::unfinished().isEmpty());
        QCOMPARE(TestEnvironment::read_file(source), content);
    }

    // A move that fails, or never begins, ends its intent too.
    void failedMoveEndsItsIntent_data()
    {
        QTest::addColumn<bool>("destination_blocked");
        QTest::newRow("the file's time changes while it is copied") << false;
        QTest::newRow("the destination can't be made") << true;
    }

    void failedMoveEndsItsIntent()
    {
        QFETCH(bool, destination_blocked);
        QString folder = destination(true);
        if (destination_blocked) {
            // A plain file at the destination path, so the folder under it can't be made.
            TestEnvironment::write_file(folder);  // a file where a folder has to be made
            folder += QStringLiteral("/inner");
        }
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), folder);
        // Moves the source's time back five seconds once the copy is done, so the source no longer
        // matches the time it had when the copy began.
        SafeMove::set_copy_finished_hook([this] {
            const std::filesystem::path path = FilePath::to_fs(source);
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::seconds(5));
        });
        EventHandler handler(watch, {});
        // Neither case may move the file, journal it or leave an intent open.
        QCOMPARE(handler.process_existing_files().moved, 0);
        SafeMove::set_copy_finished_hook({});
        QVERIFY(QFileInfo::exists(source));
        QVERIFY(ActionIntent::unfinished().isEmpty());
        QCOMPARE(ActionJournal::latest_run().size(), 0);
    }

    // A pass killed after some of its moves and before their outcomes were written: the next
    // start finds every move of the batch journaled as begun, and leaves each file in exactly
    // one place, each move made logged and journaled once.
    void passKilledBeforeItsOutcomesAreWritten_data()
    {
        QTest::addColumn<bool>("other_volume");
        QTest::newRow("one volume") << false;
        QTest::newRow("across volumes") << true;
    }

    void passKilledBeforeItsOutcomesAreWritten()
    {
        QFETCH(bool, other_volume);
        const QString folder = destination(other_volume);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), folder);
        // Ten files: report.pdf from init and nine more, each holding its own name as its bytes.
        QStringList names{QStringLiteral("report.pdf")};
        for (int i = 0; i < 9; ++i) {
            names << QStringLiteral("file%1.txt").arg(i);
            TestEnvironment::write_file(watch + QLatin1Char('/') + names.last(), names.last().toUtf8());
        }

        // Runs this same executable with PINDLE_KILLED_PASS set, so main sends it to killed_pass.
        QProcess pass;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PINDLE_KILLED_PASS"), watch);
        pass.setProcessEnvironment(environment);
        pass.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(pass.waitForFinished(60000));
        // SIGKILL ends the child as a crash; a normal exit would mean it never made three moves.
        QCOMPARE(pass.exitStatus(), QProcess::CrashExit);
        // The child's "Successfully moved" log lines arrive on its standard error.
        const QStringList made = QString::fromUtf8(pass.readAllStandardError())
                                     .split(QLatin1Char('\n'))
                                     .filter(QStringLiteral("Successfully moved"));
        QCOMPARE(made.size(), 3);
        QCOMPARE(files_in(folder).size(), 3);
        // All ten files have an open intent although only three were moved, so intents were
        // recorded for the whole batch before any move.
        QCOMPARE(ActionIntent::unfinished().size(), names.size());

        QCOMPARE(MoveRepair::repair_interrupted_moves(), names.size());

        QVERIFY(ActionIntent::unfinished().isEmpty());
        QStringList logged;
        for (const QString &name : names) {
            const QString from = watch + QLatin1Char('/') + name;
            const QString to = folder + QLatin1Char('/') + name;
            // Exactly one place holds each file: never both, never neither.
            QVERIFY2(QFileInfo::exists(from) != QFileInfo::exists(to), qPrintable(name));
            const QByteArray bytes = name == QLatin1String("report.pdf") ? content : name.toUtf8();
            QCOMPARE(TestEnvironment::read_file(QFileInfo::exists(to) ? to : from), bytes);
            if (QFileInfo::exists(to))
                logged << QStringLiteral("Successfully moved %1 to %2").arg(from, to);
        }
        QCOMPARE(logged.size(), 3);
        // Sorted on both sides because the order in which the repair logs the moves is not
        // checked.
        QStringList activity = TestEnvironment::activity().filter(QStringLiteral("Successfully moved"));
        activity.sort();
        logged.sort();
        QCOMPARE(activity, logged);
        // Only the three moves that took place are journaled; the seven unbegun ones close with no
        // entry.
        QCOMPARE(ActionJournal::latest_run().size(), 3);

        // Nothing is left to repair, and the log still has exactly three moves.
        QCOMPARE(MoveRepair::repair_interrupted_moves(), 0);
        QCOMPARE(TestEnvironment::activity().filter(QStringLiteral("Successfully moved")).size(), 3);
    }
};

// The child of passKilledBeforeItsOutcomesAreWritten: a sort pass over the folder in
// PINDLE_KILLED_PASS that kills itself right after its third move.
static int killed_pass(int argc, char **argv)
{
    // The child is a separate process with its own application object and database connection.
    QCoreApplication application(argc, argv);
    // Opens the program database file the parent checks afterwards, so the intents it writes are
    // the ones the repair finds.
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();
    int moves = 0;
    // Counts successful move messages and raises SIGKILL on the third; SIGKILL can't be caught, so
    // nothing after that log line runs, including writing the outcomes.
    DiagnosticLog::set_observer([&moves](DiagnosticLog::Level, const QString &message) {
        if (message.startsWith(QStringLiteral("Successfully moved")) && ++moves == 3)
            ::raise(SIGKILL);
    });
    // Sorts every existing file in the watch folder the parent put in the environment.
    EventHandler handler(qEnvironmentVariable("PINDLE_KILLED_PASS"), {});
    handler.process_existing_files();
    return 0;  // not reached while the pass moves three files
}

// Defined after the class because a static const QByteArray member can't be initialised inside it.
const QByteArray TestMoveRepair::content = QByteArrayLiteral("a report of some bytes, all of them a's and others");

int main(int argc, char **argv)
{
    // Checked before any QCoreApplication exists, because killed_pass creates its own.
    if (qEnvironmentVariableIsSet("PINDLE_KILLED_PASS"))
        return killed_pass(argc, argv);
    QCoreApplication application(argc, argv);
    TestMoveRepair test;
    // Lets QtTest resolve data files relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestMoveRepair.moc"
