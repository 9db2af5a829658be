#include "sorting/SafeMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Moves within one file system (the temporary folder) and across two (the temporary folder and
// the memory file system /dev/shm).
class TestSafeMove : public QObject
{
    Q_OBJECT

    QTemporaryDir disk_dir;
    QTemporaryDir memory_dir{QStringLiteral("/dev/shm/pindle-test-XXXXXX")};
    QString source_folder;
    QString disk_target;
    QString memory_target;

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void write(const QString &path, const QByteArray &content, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile file(path);
        QVERIFY(file.open(mode));
        file.write(content);
    }

    static struct stat status(const QString &path)
    {
        struct stat result = {};
        ::lstat(QFile::encodeName(path).constData(), &result);
        return result;
    }

    QString target_folder(bool across_volumes) const { return across_volumes ? memory_target : disk_target; }

    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(disk_dir.isValid());
        QVERIFY(memory_dir.isValid());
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
        SafeMove::set_copy_finished_hook({});
    }

    void movesAndKeepsContents_data()
    {
        QTest::addColumn<bool>("across_volumes");
        QTest::addColumn<int>("size");
        QTest::newRow("same volume") << false << 10;
        QTest::newRow("across volumes, empty") << true << 0;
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
        const struct timespec times[2] = {{1500000000, 123456789}, {1600000000, 987654321}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0) == 0);
        const QString target = target_folder(across_volumes) + QStringLiteral("/moved.bin");

        QString error;
        QVERIFY2(SafeMove::move_file(source, target, &error), qPrintable(error));
        QVERIFY(!QFile::exists(source));
        QCOMPARE(read(target), content);
        const struct stat moved = status(target);
        QCOMPARE(qint64(moved.st_mtim.tv_sec), qint64(1600000000));
        QCOMPARE(qint64(moved.st_mtim.tv_nsec), qint64(987654321));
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

        QString error;
        QVERIFY(!SafeMove::move_file(source, target, &error));
        QCOMPARE(error, QStringLiteral("File exists"));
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
        const QString target = target_folder(across_volumes)
            + (source_exists ? QStringLiteral("/missing/a.txt") : QStringLiteral("/a.txt"));

        QString error;
        QVERIFY(!SafeMove::move_file(source, target, &error));
        QCOMPARE(error, QStringLiteral("No such file or directory"));
        QCOMPARE(QFile::exists(source), source_exists);
        QCOMPARE(entries(target_folder(across_volumes)), QStringList());
    }

    // The target name is taken by someone else while the copy is made: the copy is dropped.
    void targetAppearingDuringCopyIsKept()
    {
        const QString source = source_folder + QStringLiteral("/a.txt");
        const QString target = memory_target + QStringLiteral("/a.txt");
        write(source, "mine");
        SafeMove::set_copy_finished_hook([&] { write(target, "theirs"); });

        QString error;
        QVERIFY(!SafeMove::move_file(source, target, &error));
        QCOMPARE(error, QStringLiteral("File exists"));
        QCOMPARE(read(source), QByteArray("mine"));
        QCOMPARE(read(target), QByteArray("theirs"));
        QCOMPARE(entries(memory_target), QStringList{QStringLiteral("a.txt")});
    }

    // The source is written to while it is copied: the source stays as the writer left it.
    void sourceChangedDuringCopyStays()
    {
        const QString source = source_folder + QStringLiteral("/a.txt");
        const QString target = memory_target + QStringLiteral("/a.txt");
        write(source, "first part");
        SafeMove::set_copy_finished_hook([&] { write(source, ", second part", QIODevice::Append); });

        QString error;
        QVERIFY(!SafeMove::move_file(source, target, &error));
        QCOMPARE(error, QStringLiteral("The file changed while it was being copied"));
        QCOMPARE(read(source), QByteArray("first part, second part"));
        QCOMPARE(entries(memory_target), QStringList());
    }

    // A link is moved as a link on both paths, as a rename moves it.
    void movesSymbolicLinkAsLink_data() { neverReplacesTarget_data(); }

    void movesSymbolicLinkAsLink()
    {
        QFETCH(bool, across_volumes);
        const QString pointee = disk_dir.filePath(QStringLiteral("pointee.txt"));
        write(pointee, "pointed at");
        const QString source = source_folder + QStringLiteral("/link.txt");
        QVERIFY(QFile::link(pointee, source));
        const QString target = target_folder(across_volumes) + QStringLiteral("/link.txt");

        QString error;
        QVERIFY2(SafeMove::move_file(source, target, &error), qPrintable(error));
        QVERIFY(!QFileInfo(source).isSymLink());
        QCOMPARE(QFileInfo(target).symLinkTarget(), pointee);
        QCOMPARE(read(pointee), QByteArray("pointed at"));
        QCOMPARE(entries(target_folder(across_volumes)), QStringList{QStringLiteral("link.txt")});
    }
};

QTEST_GUILESS_MAIN(TestSafeMove)
#include "TestSafeMove.moc"
