/*
 * Checks that a sort pass writes one journal row per move under a shared run id, and that UndoRun
 * reads the latest run back and returns its files to their sources. Each case starts from an empty
 * program database and an emptied temporary tree through init. The sort helper then adds a
 * catch-all rule and runs EventHandler over the watch folder. UndoRun takes a callback that fires
 * once for each file moved back. Its pending, run_size and carry_out are read, and the Summary
 * from carry_out gives the count moved back and the reasons files stayed. Rows already undone
 * count in run_size but not in pending.
 */
#include "TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "sorting/EventHandler.h"
#include "sorting/UndoRun.h"
#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Undoing a sort pass against a real program database and real folders, one of them on another
// file system.
class TestUndoRun : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Root of every path used here; its contents are removed in init, so files left by one case
    // never appear in the next.
    QTemporaryDir base_dir;
    QString base;
    QString watch;
    QString docs;  // made by the pass

    // Writes the files into the watch folder and sorts them in one pass to `destination`.
    void sort(const QStringList &names, const QString &destination)
    {
        // Keyword "*" with file type "all" sends every written file to destination, as the check
        // below requires; each call adds another rule row, so calling sort twice leaves two
        // matching rules.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), destination);
        for (const QString &name : names)
            TestEnvironment::write_file(watch + QLatin1Char('/') + name, name.toUtf8());
        // process_existing_files handles what already lies in the watch folder, so the files have
        // to be written before it runs.
        EventHandler handler(watch, {});
        handler.process_existing_files();
        // Reports the missing name if any file was not moved, so the undo checks that follow
        // always start from a complete pass.
        for (const QString &name : names)
            QVERIFY2(QFileInfo::exists(destination + QLatin1Char('/') + name), qPrintable(name));
    }

private slots:
    void initTestCase() { QVERIFY(base_dir.isValid()); }

    void init()
    {
        // The database is cleared before the paths are reset, so journal rows from the previous
        // case can't show up in latest_run.
        TestEnvironment::clear_database();
        TestEnvironment::remove_tree(base_dir.path());
        base = base_dir.path();
        watch = base + QStringLiteral("/watch");
        // Neither Sorted nor Sorted/Docs exists yet, so the pass has to create them and record
        // Sorted as the folder it made.
        docs = base + QStringLiteral("/Sorted/Docs");
        QVERIFY(QDir().mkpath(watch));
    }

    void journalOfAPass()
    {
        sort({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, docs);
        // latest_run returns only the rows of the most recent run: here the two moves of this
        // pass.
        const QVector<ActionJournal> moves = ActionJournal::latest_run();
        QCOMPARE(moves.size(), 2);
        QStringList sources;
        for (const ActionJournal &move : moves) {
            QCOMPARE(move.run_id, moves.first().run_id);
            // The target keeps the source's file name, e.g. watch/a.txt becomes
            // base/Sorted/Docs/a.txt.
            QCOMPARE(move.target.text(), docs + QLatin1Char('/') + QFileInfo(move.source.text()).fileName());
            QCOMPARE(move.size, QFileInfo(move.target.text()).size());
            // created_folder is the topmost folder the pass had to create, Sorted rather than
            // Sorted/Docs, because both were missing.
            QCOMPARE(move.created_folder.text(), base + QStringLiteral("/Sorted"));
            QVERIFY(!move.undone);
            // Each move also leaves an activity line naming its source and target.
            QVERIFY(TestEnvironment::activity().contains(
                QStringLiteral("Successfully moved %1 to %2").arg(move.source.text(), move.target.text())));
            sources << move.source.text();
        }
        // Sorted because the order of the journal rows is not checked.
        sources.sort();
        QCOMPARE(sources, QStringList({watch + QStringLiteral("/a.txt"), watch + QStringLiteral("/b.txt")}));

        // A later run is the latest, although it began in the same millisecond.
        sort({QStringLiteral("c.txt")}, docs);
        QCOMPARE(ActionJournal::latest_run().size(), 1);
        QVERIFY(ActionJournal::latest_run().first().run_id > moves.first().run_id);
        QCOMPARE(ActionJournal::latest_run().first().created_folder.text(), QString());  // the folder was there
    }

    // The move's entry and its journal row are stored together or not at all.
    void journalWrittenWithItsEntry_data()
    {
        // Each row names the table that refuses inserts once a File Sorted entry exists in log:
        // log itself, or movejournal.
        QTest::addColumn<QString>("failing_table");
        QTest::newRow("entry fails") << "log";
        QTest::newRow("journal row fails") << "movejournal";
    }

    void journalWrittenWithItsEntry()
    {
        QFETCH(QString, failing_table);
        // The WHEN condition is checked at each insert into the named table, so any insert made
        // there after a File Sorted row is already in log aborts with "refused", and the write
        // fails part-way.
        Database::connection().run(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"%1\" WHEN (SELECT "
                                                  "COUNT(*) FROM \"log\" WHERE \"title\" = 'File Sorted') > 0 BEGIN "
                                                  "SELECT RAISE(ABORT, 'refused'); END")
                                       .arg(failing_table));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), docs);
        const QString src_path = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        QDir().mkpath(docs);
        SortRunOptions options;
        options.run_continues = [] { return false; };
        EventHandler handler(watch, {}, nullptr, Clock::steady(), options);
        // sort_file is called directly on one path instead of scanning the folder.
        handler.sort_file(Path::from_text(src_path));
        // A TEMP trigger exists only on this connection; dropping it right after the sort keeps
        // later reads and cases from being refused.
        Database::connection().run(QStringLiteral("DROP TRIGGER refuse"));

        // The move on disk stands, but neither the activity entry nor the journal row was kept:
        // both are stored as one write, which failed as a whole.
        QVERIFY(QFileInfo::exists(docs + QStringLiteral("/a.txt")));
        QCOMPARE(TestEnvironment::activity(), QStringList());
        QCOMPARE(ActionJournal::latest_run().size(), 0);
    }

    void undoAPass()
    {
        sort({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, docs);
        int notifications = 0;
        // Counts notifications; with two files moved back it reaches 2.
        UndoRun undo([&notifications] { ++notifications; });
        // pending counts the latest run's journal rows that are not yet undone.
        QCOMPARE(undo.pending(), 2);
        const UndoRun::Summary summary = undo.carry_out();

        QCOMPARE(summary.moved_back, 2);
        QCOMPARE(summary.stayed, QStringList());
        QCOMPARE(notifications, 2);
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/a.txt")), QByteArray("a.txt"));
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/b.txt")), QByteArray("b.txt"));
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/Sorted")));  // made by the pass, empty again
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
            QVERIFY(TestEnvironment::activity().contains(
                QStringLiteral("Successfully moved %1/%2 back to %3/%2").arg(docs, name, watch)));

        // Undone once: nothing is left to undo, and another undo moves nothing.
        UndoRun again({});
        // run_size still counts both rows, now marked undone, while pending is 0, so carry_out has
        // nothing to move.
        QCOMPARE(again.run_size(), 2);
        QCOMPARE(again.pending(), 0);
        QCOMPARE(again.carry_out().moved_back, 0);
    }

    // A pass over two watch folders is undone as one: each file goes back into its own folder.
    void undoAcrossTwoFolders()
    {
        const QString further = base + QStringLiteral("/further");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), docs);
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"), "a");
        TestEnvironment::write_file(further + QStringLiteral("/b.txt"), "b");
        // Both folders are given as one list, and one process_existing_files call moves a file
        // from each, so both rows share a run.
        EventHandler handler(QStringList{watch, further}, {});
        QCOMPARE(handler.process_existing_files().moved, 2);
        // QDir's default sort by name puts a.txt before b.txt.
        QCOMPARE(QDir(docs).entryList(QDir::Files), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

        UndoRun undo({});
        QCOMPARE(undo.pending(), 2);
        QCOMPARE(undo.carry_out().moved_back, 2);
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/a.txt")), QByteArray("a"));
        QCOMPARE(TestEnvironment::read_file(further + QStringLiteral("/b.txt")), QByteArray("b"));
        // Each file goes back to the folder recorded as its own source, never to the other watch
        // folder.
        QVERIFY(!QFileInfo::exists(watch + QStringLiteral("/b.txt")));
        QVERIFY(!QFileInfo::exists(further + QStringLiteral("/a.txt")));
    }

    // What happened to a file since the pass decides whether it goes back; the others go back.
    void fileThatChangedStays_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");  // {t}: the target, {s}: the source
        // Each case changes only a.txt, so b.txt still goes back and the summary holds exactly one
        // reason.
        QTest::newRow("changed") << "append"
                                 << "{t} has changed since the run moved it; it stays.";
        QTest::newRow("moved on by the user") << "rename"
                                              << "{t} is no longer where the run put it.";
        QTest::newRow("deleted") << "delete"
                                 << "{t} is no longer where the run put it.";
        QTest::newRow("old name taken") << "take"
                                        << "{t} stays: {s} is taken by another file.";
    }

    void fileThatChangedStays()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        sort({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, docs);
        const QString target = docs + QStringLiteral("/a.txt");
        const QString source = watch + QStringLiteral("/a.txt");
        // In the take case a new file is written at a.txt's old place in the watch folder, so the
        // source is occupied while the target is untouched.
        if (change == QLatin1String("append")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
        } else if (change == QLatin1String("rename")) {
            QVERIFY(QFile::rename(target, docs + QStringLiteral("/renamed.txt")));
        } else if (change == QLatin1String("delete")) {
            QVERIFY(QFile::remove(target));
        } else {
            TestEnvironment::write_file(source, "new file");
        }

        // A temporary UndoRun with no callback is enough when only its summary is read.
        const UndoRun::Summary summary = UndoRun({}).carry_out();
        QCOMPARE(summary.moved_back, 1);
        // The reason is built by substituting the full paths, e.g. for delete: "<docs>/a.txt is no
        // longer where the run put it."
        QCOMPARE(
            summary.stayed,
            QStringList{QString(reason).replace(QStringLiteral("{t}"), target).replace(QStringLiteral("{s}"), source)});
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/b.txt")), QByteArray("b.txt"));
        if (change == QLatin1String("take"))
            QCOMPARE(TestEnvironment::read_file(source), QByteArray("new file"));
        // Only in the delete case is docs left empty once b.txt goes back; otherwise a.txt or
        // renamed.txt keeps it there.
        QCOMPARE(QFileInfo::exists(docs), change != QLatin1String("delete"));  // emptied folders go
        // The file that stayed is still pending, so a later undo can try it again.
        QCOMPARE(UndoRun({}).pending(), 1);
    }

    void destinationOnAnotherFileSystem()
    {
        // A temporary folder under /dev/shm, which on Linux usually sits on a different file
        // system from base, so the undo has to move across file systems.
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        const QString far = memory.path() + QStringLiteral("/far/away");
        sort({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, far);
        TestEnvironment::write_file(far + QStringLiteral("/other.txt"));  // keeps the folder

        const UndoRun::Summary summary = UndoRun({}).carry_out();
        QCOMPARE(summary.moved_back, 2);
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/a.txt")), QByteArray("a.txt"));
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/b.txt")), QByteArray("b.txt"));
        // Only other.txt remains: both moved files left far, and far stays because it is not
        // empty.
        QCOMPARE(QDir(far).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("other.txt")});
    }

    // An undo that stopped after moving a file back but before recording it goes on when asked
    // again: that file counts as moved back, and the others follow.
    void interruptedUndoResumed()
    {
        sort({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, docs);
        // Moving b.txt back by hand stands in for an undo that moved the file but never recorded
        // it: the row is still pending and its target is missing.
        QVERIFY(QFile::rename(docs + QStringLiteral("/b.txt"), watch + QStringLiteral("/b.txt")));

        const UndoRun::Summary summary = UndoRun({}).carry_out();
        // b.txt counts as moved back because it already sits at its source; no reason is given for
        // it, unlike a target that simply vanished.
        QCOMPARE(summary.moved_back, 2);
        QCOMPARE(summary.stayed, QStringList());
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/a.txt")), QByteArray("a.txt"));
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/b.txt")), QByteArray("b.txt"));
        QVERIFY(TestEnvironment::activity().contains(
            QStringLiteral("Successfully moved %1/b.txt back to %2/b.txt").arg(docs, watch)));
        // Both rows are now undone, and the emptied Sorted folder has been removed.
        QCOMPARE(UndoRun({}).pending(), 0);
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/Sorted")));
    }

    void nothingToUndo()
    {
        // On an empty database there is no run: size 0 and nothing moved.
        UndoRun undo({});
        QCOMPARE(undo.run_size(), 0);
        QCOMPARE(undo.carry_out().moved_back, 0);
    }
};

QTEST_GUILESS_MAIN(TestUndoRun)
#include "TestUndoRun.moc"
