/*
 * Checks SafeMove::move_file in two ways: as a rename within the temporary disk folder, and as a
 * copy onto /dev/shm, a file system of its own. Each test checks the outcome, the error text and
 * the contents, and that the target folder holds nothing beyond the expected entries. init
 * recreates the source and both target folders and clears the copy-finished hook before each test.
 * Tests that must interfere while a copy is made install that hook, which runs between copying and
 * the step that takes the target name. being_written and remove_leftovers get tests of their own.
 */
#include "sorting/SafeMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Moves within one file system (the temporary folder) and across two (the temporary folder and
// the memory file system /dev/shm).
class TestSafeMove : public QObject
{
    Q_OBJECT

    QTemporaryDir disk_dir;
    // The template's Xs are replaced with a unique suffix; the folder lies on /dev/shm, so it's on
    // another device than disk_dir whenever initTestCase doesn't skip.
    QTemporaryDir memory_dir{QStringLiteral("/dev/shm/pindle-test-XXXXXX")};
    QString source_folder;
    QString disk_target;
    QString memory_target;

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that can't be read gives an empty array, so checks compare with non-empty
        // contents to tell it apart from a missing file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // WriteOnly truncates; callers pass Append to add to a file instead.
    static void write(const QString &path, const QByteArray &content, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(path);
        QVERIFY(file.open(mode));
        file.write(content);
    }

    // lstat reports on a link itself rather than its target; on failure the zeroed struct comes
    // back.
    static struct stat status(const QString &path)
    {
        struct stat result = {};
        ::lstat(QFile::encodeName(path).constData(), &result);
        return result;
    }

    // true picks the /dev/shm target, whose moves must copy across file systems.
    QString target_folder(bool across_volumes) const { return across_volumes ? memory_target : disk_target; }

    // A writer waits for this process to give up a lease on a file.
    static bool lease_breaking()
    {
        QFile locks(QStringLiteral("/proc/locks"));
        // Reads the kernel's table of file locks; a lease shown in the breaking state means a
        // writer is blocked waiting for its holder to let go.
        return locks.open(QIODevice::ReadOnly) && locks.readAll().contains("LEASE  BREAKING");
    }

    static QStringList entries(const QString &folder)
    {
        // Hidden entries are listed too, so a temporary copy left behind under a dot name would
        // show up and fail the checks.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(disk_dir.isValid());
        QVERIFY(memory_dir.isValid());
        // The same device number means both folders share a file system and the copy path could
        // never be taken, so the whole case is skipped.
        if (status(disk_dir.path()).st_dev == status(memory_dir.path()).st_dev)
            QSKIP("/dev/shm is not a file system of its own here");
    }

    void init()
    {
        source_folder = disk_dir.filePath(QStringLiteral("source"));
        disk_target = disk_dir.filePath(QStringLiteral("target"));
        memory_target = memory_dir.filePath(QStringLiteral("target"));
        for (const QString &folder : {source_folder, disk_target, memory_target}) {
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
        }
        // Cleared so one test's hook never runs during the next test.
        SafeMove::set_copy_finished_hook({});
    }

    void movesAndKeepsContents_data()
    {
        QTest::addColumn<bool>("across_volumes");
        QTest::addColumn<int>("size");
        QTest::newRow("same volume") << false << 10;
        QTest::newRow("across volumes, empty") << true << 0;
        // 1000007 bytes: more than one buffer's worth, with an uneven tail.
        QTest::newRow("across volumes, several buffers") << true << 1000 * 1000 + 7;
    }

    void movesAndKeepsContents()
    {
        QFETCH(bool, across_volumes);
        QFETCH(int, size);
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 7 + i / 251);
        const QString source = source_folder + QStringLiteral("/data.bin");
        write(source, content);
        QVERIFY(::chmod(QFile::encodeName(source).constData(), 0640) == 0);
        // Access time 1500000000.123456789 and modification time 1600000000.987654321; only the
        // second is checked, down to the nanosecond.
        const struct timespec times[2] = {{1500000000, 123456789}, {1600000000, 987654321}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0) == 0);
        const QString target = target_folder(across_volumes) + QStringLiteral("/moved.bin");

        const SafeMove::Result result = SafeMove::move_file(source, target);
        QVERIFY2(result.outcome == SafeMove::Outcome::Moved, qPrintable(result.error));
        QVERIFY(!QFile::exists(source));
        QCOMPARE(read(target), content);
        const struct stat moved = status(target);
        QCOMPARE(qint64(moved.st_mtim.tv_sec), qint64(1600000000));
        QCOMPARE(qint64(moved.st_mtim.tv_nsec), qint64(987654321));
        // Only the permission bits are compared: 0640 has to survive the copy as well as the
        // rename.
        QCOMPARE(int(moved.st_mode & 07777), 0640);
        QCOMPARE(entries(target_folder(across_volumes)), QStringList{QStringLiteral("moved.bin")});
    }

    void neverReplacesTarget_data()
    {
        QTest::addColumn<bool>("across_volumes");
        QTest::newRow("same volume") << false;
        QTest::newRow("across volumes") << true;
    }

    void neverReplacesTarget()
    {
        QFETCH(bool, across_volumes);
        const QString source = source_folder + QStringLiteral("/a.txt");
        const QString target = target_folder(across_volumes) + QStringLiteral("/a.txt");
        write(source, "mine");
        write(target, "theirs");

        const SafeMove::Result result = SafeMove::move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Failed);
        // The text of EEXIST: an existing target is refused on both paths and both files keep
        // their contents.
        QCOMPARE(result.error, QStringLiteral("File exists"));
        QCOMPARE(read(source), QByteArray("mine"));
        QCOMPARE(read(target), QByteArray("theirs"));
        QCOMPARE(entries(target_folder(across_volumes)), QStringList{QStringLiteral("a.txt")});
    }

    void reportsMissingSourceAndFolder_data()
    {
        QTest::addColumn<bool>("across_volumes");
        QTest::addColumn<bool>("source_exists");
        QTest::newRow("same volume, no source") << false << false;
        QTest::newRow("across volumes, no source") << true << false;
        QTest::newRow("same volume, no target folder") << false << true;
        QTest::newRow("across volumes, no target folder") << true << true;
    }

    void reportsMissingSourceAndFolder()
    {
        QFETCH(bool, across_volumes);
        QFETCH(bool, source_exists);
        const QString source = source_folder + QStringLiteral("/a.txt");
        if (source_exists)
            write(source, "mine");
        // With a source, the target's folder "missing" doesn't exist; without one, the folder
        // exists but the source doesn't; both cases give the ENOENT text.
        const QString target = target_folder(across_volumes)
            + (source_exists ? QStringLiteral("/missing/a.txt") : QStringLiteral("/a.txt"));

        const SafeMove::Result result = SafeMove::move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Failed);
        QCOMPARE(result.error, QStringLiteral("No such file or directory"));
        QCOMPARE(QFile::exists(source), source_exists);
        QCOMPARE(entries(target_folder(across_volumes)), QStringList());
    }

    // The target name is taken by someone else while the copy is made: the copy is dropped.
    void targetAppearingDuringCopyIsKept()
    {
        const QString source = source_folder + QStringLiteral("/a.txt");
        const QString target = memory_target + QStringLiteral("/a.txt");
        write(source, "mine");
        // Runs after the copy is made, so the target name is taken just before the mover would
        // claim it; the copy must then be dropped, leaving only their file.
        SafeMove::set_copy_finished_hook([&] { write(target, "theirs"); });

        const SafeMove::Result result = SafeMove::move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Failed);
        QCOMPARE(result.error, QStringLiteral("File exists"));
        QCOMPARE(read(source), QByteArray("mine"));
        QCOMPARE(read(target), QByteArray("theirs"));
        QCOMPARE(entries(memory_target), QStringList{QStringLiteral("a.txt")});
    }

    // The source changes while it is copied without being opened for writing (its time is set, as
    // a writer on a file system without leases would change it): the source stays.
    void sourceChangedDuringCopyStays()
    {
        const QString source = source_folder + QStringLiteral("/a.txt");
        const QString target = memory_target + QStringLiteral("/a.txt");
        write(source, "first part");
        SafeMove::set_copy_finished_hook([&] {
            // UTIME_OMIT keeps the access time; only the modification time moves, so the size
            // alone couldn't reveal the change.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0);
        });

        const SafeMove::Result result = SafeMove::move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Failed);
        QCOMPARE(result.error, QStringLiteral("The file changed while it was being copied"));
        QCOMPARE(read(source), QByteArray("first part"));
        QCOMPARE(entries(memory_target), QStringList());
    }

    // A file that a writer holds open is never moved, on either path; once closed, it is.
    void fileOpenForWritingStays_data() { neverReplacesTarget_data(); }

    void fileOpenForWritingStays()
    {
        QFETCH(bool, across_volumes);
        const QString source = source_folder + QStringLiteral("/recording.wav");
        const QString target = target_folder(across_volumes) + QStringLiteral("/recording.wav");
        QFile writer(source);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("first");
        writer.flush();

        // A file held open for writing counts as busy, on both paths, and move_file leaves it in
        // place.
        QVERIFY(SafeMove::being_written(source));
        QVERIFY(SafeMove::move_file(source, target).outcome == SafeMove::Outcome::Busy);
        writer.write(" second");
        writer.close();
        QCOMPARE(read(source), QByteArray("first second"));
        QCOMPARE(entries(target_folder(across_volumes)), QStringList());

        QVERIFY(!SafeMove::being_written(source));
        QVERIFY(SafeMove::move_file(source, target).outcome == SafeMove::Outcome::Moved);
        QCOMPARE(read(target), QByteArray("first second"));
    }

    // A writer that opens the file while it is copied to another volume waits for the mover, which
    // gives the file up: the writer goes on with the file where it was, and no copy is left.
    void writerArrivingDuringCopyKeepsTheFile()
    {
        const QString source = source_folder + QStringLiteral("/log.txt");
        const QString target = memory_target + QStringLiteral("/log.txt");
        write(source, "line 1\n");
        // Made here but started only inside the hook, so it opens the file in the middle of the
        // move.
        QScopedPointer<QThread> writer(QThread::create([&] {
            QFile file(source);
            if (file.open(QIODevice::Append))  // waits while the mover holds its lease
                file.write("line 2\n");
        }));
        SafeMove::set_copy_finished_hook([&] {
            writer->start();
            // Waits up to 20 s until the writer is seen blocked on the lease, so move_file goes on
            // only once the conflict is real; it must then give the file up and answer Busy.
            QTRY_VERIFY_WITH_TIMEOUT(lease_breaking(), 20000);
        });

        QVERIFY(SafeMove::move_file(source, target).outcome == SafeMove::Outcome::Busy);
        // The writer gets its open only after the mover gives up the lease; then it appends its
        // line to the file at its old place.
        QVERIFY(writer->wait(20000));
        QCOMPARE(read(source), QByteArray("line 1\nline 2\n"));
        QCOMPARE(entries(memory_target), QStringList());
    }

    // A relative link is read from the folder it lies in; moved, it still reaches its file.
    void relativeLinkStillReachesItsFile_data() { neverReplacesTarget_data(); }

    void relativeLinkStillReachesItsFile()
    {
        QFETCH(bool, across_volumes);
        write(disk_dir.filePath(QStringLiteral("real.pdf")), "the real one");
        const QString source = source_folder + QStringLiteral("/link.pdf");
        // "../real.pdf" resolves from source_folder to disk_dir/real.pdf; on /dev/shm the same
        // text would point to nothing, so that case passes only if the link still reaches that
        // file.
        QVERIFY(::symlink("../real.pdf", QFile::encodeName(source).constData()) == 0);
        const QString target = target_folder(across_volumes) + QStringLiteral("/link.pdf");

        QVERIFY(SafeMove::move_file(source, target).outcome == SafeMove::Outcome::Moved);
        QVERIFY(!QFileInfo(source).isSymLink());
        QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(QFileInfo(target).symLinkTarget(),
                 QFileInfo(disk_dir.filePath(QStringLiteral("real.pdf"))).canonicalFilePath());
        QCOMPARE(read(target), QByteArray("the real one"));
    }

    // Temporary copies of a process that is gone (or of an earlier run under this very process id)
    // are removed; those of a running process, and everything else, stay.
    void removesLeftoversOfEarlierRuns()
    {
        // The parent process keeps running while this test does, so its id stands for a live
        // process.
        const QString alive = QString::number(::getppid());
        // Expected outcome: a process id no process has, this process's own id, and a name with no
        // id at all are removed; the live parent's entry, the name without a leading dot and a.txt
        // stay.
        const QStringList names{".pindle-move-999999999-Ab12Cd",
                                ".pindle-move-" + QString::number(::getpid()) + "-Xy34Zw",
                                ".pindle-move-" + alive + "-Qq12Rr",
                                ".pindle-move-older",
                                "pindle-move-1-keep",
                                "a.txt"};
        for (const QString &name : names)
            write(memory_target + QLatin1Char('/') + name, "x");
        // A folder with the prefix and a dead id must stay, as only files are removed.
        QVERIFY(QDir().mkpath(memory_target + QStringLiteral("/.pindle-move-1-folder")));

        // Returns the full paths it removed, sorted here because their order isn't fixed.
        QStringList removed = SafeMove::remove_leftovers(memory_target);
        removed.sort();
        QCOMPARE(
            removed,
            QStringList({memory_target + "/.pindle-move-" + QString::number(::getpid()) + "-Xy34Zw",
                         memory_target + "/.pindle-move-999999999-Ab12Cd", memory_target + "/.pindle-move-older"}));
        QStringList kept = entries(memory_target);
        kept.sort();
        QStringList expected{".pindle-move-" + alive + "-Qq12Rr", ".pindle-move-1-folder", "a.txt",
                             "pindle-move-1-keep"};
        expected.sort();
        QCOMPARE(kept, expected);
    }

    // A link is moved as a link on both paths, as a rename moves it.
    void movesSymbolicLinkAsLink_data() { neverReplacesTarget_data(); }

    void movesSymbolicLinkAsLink()
    {
        QFETCH(bool, across_volumes);
        const QString pointee = disk_dir.filePath(QStringLiteral("pointee.txt"));
        write(pointee, "pointed at");
        const QString source = source_folder + QStringLiteral("/link.txt");
        // QFile::link makes a link to the absolute path, so after the move the link must still
        // hold that path and the file it points to must be unchanged.
        QVERIFY(QFile::link(pointee, source));
        const QString target = target_folder(across_volumes) + QStringLiteral("/link.txt");

        const SafeMove::Result result = SafeMove::move_file(source, target);
        QVERIFY2(result.outcome == SafeMove::Outcome::Moved, qPrintable(result.error));
        QVERIFY(!QFileInfo(source).isSymLink());
        QCOMPARE(QFileInfo(target).symLinkTarget(), pointee);
        QCOMPARE(read(pointee), QByteArray("pointed at"));
        QCOMPARE(entries(target_folder(across_volumes)), QStringList{QStringLiteral("link.txt")});
    }
};

// Runs the case without a GUI application.
QTEST_GUILESS_MAIN(TestSafeMove)
#include "TestSafeMove.moc"
