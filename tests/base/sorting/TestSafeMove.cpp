#include "FuseMount.h"

#include "SafeMove.h"
#include "core/FilePath.h"
#include "linux/OpenWriters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const uid_t kNobody = 65534;

// Takes on another user's ids for good, as an ordinary user's process has them; false if refused.
// The kernel hides the open files of a process that changed its ids, even from its own user,
// until it says otherwise, as a process started by that user needn't.
bool become(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid_t(uid)) == 0 && ::setuid(uid) == 0
        && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

// A process of its own (under another user's ids unless `uid` is 0) that opens a file, for
// writing appending "first", and says so; on the word it appends " second" and closes the file.
class Opener
{
public:
    Opener(const QString &path, int flags, uid_t uid)
    {
        int ready_pipe[2];
        int go_pipe[2];
        if (::pipe2(ready_pipe, O_CLOEXEC) != 0)
            return;
        if (::pipe2(go_pipe, O_CLOEXEC) != 0) {
            ::close(ready_pipe[0]);
            ::close(ready_pipe[1]);
            return;
        }
        const QByteArray native = QFile::encodeName(path);
        pid = ::fork();
        if (pid == 0) {
            ::close(ready_pipe[0]);
            ::close(go_pipe[1]);
            if (uid != 0 && !become(uid))
                ::_exit(2);
            const int file = ::open(native.constData(), flags | O_CLOEXEC);
            const bool writes = (flags & O_ACCMODE) != O_RDONLY;
            char byte = 1;
            if (file < 0 || (writes && ::write(file, "first", 5) != 5) || ::write(ready_pipe[1], &byte, 1) != 1)
                ::_exit(3);
            while (::read(go_pipe[0], &byte, 1) < 0 && errno == EINTR) { }
            if (writes && ::write(file, " second", 7) != 7)
                ::_exit(4);
            ::_exit(::close(file) == 0 ? 0 : 5);
        }
        ::close(ready_pipe[1]);
        ::close(go_pipe[0]);
        ready = ready_pipe[0];
        go = go_pipe[1];
    }

    ~Opener()
    {
        if (go >= 0)
            ::close(go);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (ready >= 0)
            ::close(ready);
    }

    Opener(const Opener &) = delete;
    Opener &operator=(const Opener &) = delete;

    bool wait_until_open()
    {
        char byte = 0;
        return pid > 0 && ::read(ready, &byte, 1) == 1;
    }

    // Lets it write the rest and close the file; true when all of that went well.
    bool finish()
    {
        ::close(go);
        go = -1;
        int status = 0;
        const bool ended = ::waitpid(pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid = -1;
    int ready = -1;
    int go = -1;
};

// The mover takes the system's paths; the tests keep theirs as text.
SafeMove::Result move_file(const QString &source, const QString &target)
{
    return SafeMove::move_file(FilePath::to_fs(source), FilePath::to_fs(target));
}

bool being_written(const QString &path)
{
    return SafeMove::being_written(FilePath::to_fs(path));
}

struct Attempt
{
    bool made = false;  // the moving process ran to its end
    SafeMove::Outcome outcome = SafeMove::Outcome::Failed;
    bool being_written = false;  // the answer of being_written just before the move
    bool writers_unknown = false;
    QString error;
};

// A move made by this process, or by a process under another user's ids unless `uid` is 0, which
// hands its answers back through a pipe.
Attempt move_as(uid_t uid, const QString &source, const QString &target)
{
    const auto attempt = [&] {
        const bool written = being_written(source);
        const SafeMove::Result result = move_file(source, target);
        return Attempt{true, result.outcome, written, result.writers_unknown, QString::fromStdString(result.error)};
    };
    if (uid == 0)
        return attempt();
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        if (!become(uid))
            ::_exit(1);
        const Attempt made = attempt();
        const QByteArray text = QByteArray::number(int(made.outcome)) + ' ' + (made.being_written ? '1' : '0')
            + (made.writers_unknown ? '1' : '0') + ' ' + made.error.toUtf8();
        ::_exit(::write(answer[1], text.constData(), size_t(text.size())) == text.size() ? 0 : 1);
    }
    ::close(answer[1]);
    QByteArray text;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(answer[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, int(got));
    ::close(answer[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() < 3 || parts.at(1).size() != 2)
        return {};
    return {true, SafeMove::Outcome(parts.at(0).toInt()), parts.at(1).at(0) == '1', parts.at(1).at(1) == '1',
            QString::fromUtf8(text.mid(parts.at(0).size() + parts.at(1).size() + 2))};
}

}  // namespace

Q_DECLARE_METATYPE(SafeMove::Outcome)
Q_DECLARE_METATYPE(SafeMove::FileSystem)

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

    // Whether this process can read the open files of every process here. Not even root can where
    // a process holds privileges that it lacks (in some containers, the container's first process).
    bool sees_every_process() const
    {
        const struct stat file = status(disk_dir.path());
        return OpenWriters::of(file.st_dev, file.st_ino) == OpenWriters::Answer::None;
    }

    // A writer waits for this process to give up its lease on the file. /proc/locks lists the
    // locks of every process ("1: LEASE  BREAKING  READ  PID MAJ:MIN:INODE 0 EOF"), so the line
    // must be this process's, on this file.
    static bool lease_breaking(const QString &path)
    {
        struct stat file;
        QFile locks(QStringLiteral("/proc/locks"));
        if (::stat(QFile::encodeName(path).constData(), &file) != 0 || !locks.open(QIODevice::ReadOnly))
            return false;
        const QByteArray pid = ' ' + QByteArray::number(::getpid()) + ' ';
        const QByteArray inode = ':' + QByteArray::number(qulonglong(file.st_ino)) + ' ';
        for (const QByteArray &line : locks.readAll().split('\n')) {
            if (line.contains("LEASE  BREAKING") && line.contains(pid) && line.contains(inode))
                return true;
        }
        return false;
    }

    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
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
        SafeMove::set_lease_refusal_for_tests(0);
        SafeMove::set_remote_folder_for_tests({});
    }

    // Network and FUSE file systems are told apart from local ones by the folder's file system;
    // a test may have any folder taken for one.
    void fileSystemOfAFolder_data()
    {
        QTest::addColumn<QString>("folder");  // "fuse" stands for a bindfs mount made here
        QTest::addColumn<bool>("named_by_test");
        QTest::addColumn<SafeMove::FileSystem>("expected");
        QTest::newRow("a folder on disk") << "disk" << false << SafeMove::FileSystem::Local;
        QTest::newRow("memory") << "memory" << false << SafeMove::FileSystem::Local;
        QTest::newRow("a folder that is gone") << "missing" << false << SafeMove::FileSystem::Unknown;
        QTest::newRow("a folder on disk named by the test") << "disk" << true << SafeMove::FileSystem::Remote;
        QTest::newRow("a FUSE mount") << "fuse" << false << SafeMove::FileSystem::Remote;
    }

    void fileSystemOfAFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, named_by_test);
        QFETCH(SafeMove::FileSystem, expected);
        FuseMount fuse;
        QString path = folder == QLatin1String("memory") ? memory_target : source_folder;
        if (folder == QLatin1String("missing"))
            path = disk_dir.filePath(QStringLiteral("missing"));
        if (folder == QLatin1String("fuse")) {
            path = disk_dir.filePath(QStringLiteral("share"));
            QString why_not;
            if (!fuse.mount(disk_dir.filePath(QStringLiteral("behind")), path, &why_not))
                QSKIP(qPrintable(why_not));
        }
        if (named_by_test)
            SafeMove::set_remote_folder_for_tests(FilePath::to_fs(path));
        QCOMPARE(SafeMove::file_system_of(FilePath::to_fs(path)), expected);
    }

    // A file on a network folder that another computer appends to now and then, unseen by any
    // lease: a FUSE mount whose file is written from behind it, the first time a moment after
    // the copy has been checked against it. The source is looked at once more a second later:
    // changed, it stays whole where it is; unchanged, it moves.
    void remoteSourceIsLookedAtASecondLater_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("appended to after the copy") << true;
        QTest::newRow("left alone") << false;
    }

    void remoteSourceIsLookedAtASecondLater()
    {
        QFETCH(bool, written);
        FuseMount fuse;
        const QString behind = disk_dir.filePath(QStringLiteral("behind"));
        const QString share = disk_dir.filePath(QStringLiteral("share"));
        QString why_not;
        if (!fuse.mount(behind, share, &why_not))
            QSKIP(qPrintable(why_not));
        const QString written_file = behind + QStringLiteral("/share.log");
        const QString target = memory_target + QStringLiteral("/share.log");
        write(written_file, "line 0\n");
        std::atomic<bool> moving{true};
        QByteArray appended = "line 0\n";
        // Opens, appends and closes every 100 ms from 300 ms after the copy, as the share's other
        // client; the copy has been checked against the source long before that.
        QScopedPointer<QThread> writer(QThread::create([&] {
            QThread::msleep(300);
            for (int i = 1; moving; ++i) {
                const QByteArray line = "line " + QByteArray::number(i) + '\n';
                QFile file(written_file);
                if (!file.open(QIODevice::Append))
                    return;
                file.write(line);
                file.close();
                appended += line;
                QThread::msleep(100);
            }
        }));
        if (written)
            SafeMove::set_copy_finished_hook([&] { writer->start(); });

        const SafeMove::Result result = SafeMove::move_file(FilePath::to_fs(share + QStringLiteral("/share.log")),
                                                            FilePath::to_fs(target), SafeMove::FileSystem::Remote);
        moving = false;
        QVERIFY(writer->wait(10000));
        if (!written) {
            QVERIFY2(result.outcome == SafeMove::Outcome::Moved, result.error.c_str());
            QCOMPARE(read(target), QByteArray("line 0\n"));
            QVERIFY(!QFileInfo::exists(written_file));
            return;
        }
        QVERIFY(result.outcome == SafeMove::Outcome::Busy);
        QCOMPARE(read(written_file), appended);
        QCOMPARE(entries(memory_target), QStringList());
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

        const SafeMove::Result result = move_file(source, target);
        QVERIFY2(result.outcome == SafeMove::Outcome::Moved, result.error.c_str());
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

        const SafeMove::Result result = move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Failed);
        QCOMPARE(QString::fromStdString(result.error), QStringLiteral("File exists"));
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

        const SafeMove::Result result = move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Failed);
        QCOMPARE(QString::fromStdString(result.error), QStringLiteral("No such file or directory"));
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

        const SafeMove::Result result = move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Failed);
        QCOMPARE(QString::fromStdString(result.error), QStringLiteral("File exists"));
        QCOMPARE(read(source), QByteArray("mine"));
        QCOMPARE(read(target), QByteArray("theirs"));
        QCOMPARE(entries(memory_target), QStringList{QStringLiteral("a.txt")});
    }

    // The source changes while it is copied without being opened for writing (its time is set, as
    // a writer on a file system without leases would change it): the source stays, busy, to be
    // moved once it is quiet.
    void sourceChangedDuringCopyStays()
    {
        const QString source = source_folder + QStringLiteral("/a.txt");
        const QString target = memory_target + QStringLiteral("/a.txt");
        write(source, "first part");
        SafeMove::set_copy_finished_hook([&] {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0);
        });

        const SafeMove::Result result = move_file(source, target);
        QVERIFY(result.outcome == SafeMove::Outcome::Busy);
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

        QVERIFY(being_written(source));
        QVERIFY(move_file(source, target).outcome == SafeMove::Outcome::Busy);
        writer.write(" second");
        writer.close();
        QCOMPARE(read(source), QByteArray("first second"));
        QCOMPARE(entries(target_folder(across_volumes)), QStringList());

        QVERIFY(!being_written(source));
        QVERIFY(move_file(source, target).outcome == SafeMove::Outcome::Moved);
        QCOMPARE(read(target), QByteArray("first second"));
    }

    // A writer that opens the file while it is copied to another volume waits for the mover, which
    // gives the file up: the writer goes on with the file where it was, and no copy is left.
    void writerArrivingDuringCopyKeepsTheFile()
    {
        const QString source = source_folder + QStringLiteral("/log.txt");
        const QString target = memory_target + QStringLiteral("/log.txt");
        write(source, "line 1\n");
        QScopedPointer<QThread> writer(QThread::create([&] {
            QFile file(source);
            if (file.open(QIODevice::Append))  // waits while the mover holds its lease
                file.write("line 2\n");
        }));
        SafeMove::set_copy_finished_hook([&] {
            writer->start();
            QTRY_VERIFY_WITH_TIMEOUT(lease_breaking(source), 20000);
        });

        QVERIFY(move_file(source, target).outcome == SafeMove::Outcome::Busy);
        QVERIFY(writer->wait(20000));
        QCOMPARE(read(source), QByteArray("line 1\nline 2\n"));
        QCOMPARE(entries(memory_target), QStringList());
    }

    // A descriptor opened for writing (or reading and writing) marks a writer, wherever the process
    // belongs; one opened for reading doesn't.
    void openWritersTellsWritersFromReaders_data()
    {
        QTest::addColumn<int>("open_flags");  // -1: nobody has the file open
        QTest::addColumn<uint>("opener");
        QTest::addColumn<bool>("writer");
        QTest::newRow("writer of the same user") << int(O_WRONLY | O_APPEND) << 0u << true;
        QTest::newRow("writer of another user") << int(O_WRONLY | O_APPEND) << uint(kNobody) << true;
        QTest::newRow("reader and writer of another user") << int(O_RDWR) << uint(kNobody) << true;
        QTest::newRow("reader of another user") << int(O_RDONLY) << uint(kNobody) << false;
        QTest::newRow("not open") << -1 << 0u << false;
    }

    void openWritersTellsWritersFromReaders()
    {
        QFETCH(int, open_flags);
        QFETCH(uint, opener);
        QFETCH(bool, writer);
        if (opener != 0 && ::geteuid() != 0)
            QSKIP("Taking on another user's ids needs root");
        if (!sees_every_process())
            QSKIP("The open files of some process can't be read here");
        const QString path = source_folder + QStringLiteral("/open.txt");
        write(path, QByteArray());
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(disk_dir.path()).constData(), 0755) == 0);
        QScopedPointer<Opener> open;
        if (open_flags >= 0) {
            open.reset(new Opener(path, open_flags, opener));
            QVERIFY(open->wait_until_open());
        }
        const struct stat file = status(path);
        // Another file on the same device, and this file's number on another device, are not it.
        QCOMPARE(OpenWriters::of(file.st_dev, status(source_folder).st_ino), OpenWriters::Answer::None);
        QCOMPARE(OpenWriters::of(status(memory_dir.path()).st_dev, file.st_ino), OpenWriters::Answer::None);

        QCOMPARE(OpenWriters::of(file.st_dev, file.st_ino),
                 writer ? OpenWriters::Answer::Writer : OpenWriters::Answer::None);
        if (open)
            QVERIFY(open->finish());
        QCOMPARE(OpenWriters::of(file.st_dev, file.st_ino), OpenWriters::Answer::None);
    }

    // Where no lease can be had, the processes that hold the file open are asked: a copy to another
    // volume goes on only when none of them writes it, and all of them can be seen; a rename,
    // which keeps what a writer goes on writing, goes on. Leases fail with EINVAL on file systems
    // without them (here forced); an ordinary user's process gets EACCES on another user's file.
    void withoutLease_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("open_flags");  // -1: nobody has the file open
        QTest::addColumn<uint>("opener");
        QTest::addColumn<uint>("mover");
        QTest::addColumn<bool>("across_volumes");
        QTest::addColumn<SafeMove::Outcome>("expected");
        QTest::addColumn<SafeMove::Outcome>("once_closed");
        QTest::addColumn<bool>("being_written");

        const int writing = O_WRONLY | O_APPEND;
        const auto Moved = SafeMove::Outcome::Moved;
        const auto Busy = SafeMove::Outcome::Busy;
        QTest::newRow("no leases, writer of the same user, across volumes")
            << EINVAL << writing << 0u << 0u << true << Busy << Moved << true;
        QTest::newRow("no leases, writer of another user, across volumes")
            << EINVAL << writing << uint(kNobody) << 0u << true << Busy << Moved << true;
        QTest::newRow("no leases, reader, across volumes")
            << EINVAL << int(O_RDONLY) << uint(kNobody) << 0u << true << Moved << Moved << false;
        QTest::newRow("no leases, writer, same volume")
            << EINVAL << writing << 0u << 0u << false << Moved << Moved << true;
        // The ordinary user can't read the open files of another user's processes: a writer among
        // its own is seen, one among another user's can't be, and a file not seen to be written
        // is moved, checked against its size and time where it is copied.
        QTest::newRow("another user's file, writer of the mover's user, across volumes")
            << 0 << writing << uint(kNobody) << uint(kNobody) << true << Busy << Moved << true;
        QTest::newRow("another user's file, not open, across volumes")
            << 0 << -1 << 0u << uint(kNobody) << true << Moved << Moved << false;
        QTest::newRow("another user's file, writer, same volume")
            << 0 << writing << 0u << uint(kNobody) << false << Moved << Moved << false;
    }

    void withoutLease()
    {
        QFETCH(int, refusal);
        QFETCH(int, open_flags);
        QFETCH(uint, opener);
        QFETCH(uint, mover);
        QFETCH(bool, across_volumes);
        QFETCH(SafeMove::Outcome, expected);
        QFETCH(SafeMove::Outcome, once_closed);
        QFETCH(bool, being_written);
        if ((opener != 0 || mover != 0) && ::geteuid() != 0)
            QSKIP("Taking on another user's ids needs root");
        // Everybody may reach, read and write the file and both folders; the file belongs to root
        // (or to this user when not root).
        for (const QString &folder : {disk_dir.path(), memory_dir.path()})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        for (const QString &folder : {source_folder, target_folder(across_volumes)})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        const QString source = source_folder + QStringLiteral("/recording.wav");
        const QString target = target_folder(across_volumes) + QStringLiteral("/recording.wav");
        write(source, QByteArray());
        QVERIFY(::chmod(QFile::encodeName(source).constData(), 0666) == 0);
        SafeMove::set_lease_refusal_for_tests(refusal);

        QScopedPointer<Opener> open;
        if (open_flags >= 0) {
            open.reset(new Opener(source, open_flags, opener));
            QVERIFY(open->wait_until_open());
        }
        int copies = 0;
        SafeMove::set_copy_finished_hook([&] { ++copies; });
        const QByteArray before = read(source);
        Attempt attempt = move_as(mover, source, target);
        QVERIFY(attempt.made);
        // A file without a lease is copied to another volume only once every process is seen not
        // to write it.
        const bool needs_every_process = refusal != 0 && across_volumes;
        if (needs_every_process && expected == SafeMove::Outcome::Moved && !sees_every_process())
            QSKIP("The open files of some process can't be read here");
        QCOMPARE(attempt.being_written, being_written);
        QCOMPARE(attempt.outcome, expected);
        // Only the root mover gets a lease on the file, which is root's.
        const bool others_file = refusal == 0 && mover != 0;
        QCOMPARE(attempt.writers_unknown, others_file && expected == SafeMove::Outcome::Moved);
        if (mover == 0 && expected == SafeMove::Outcome::Busy)
            QCOMPARE(copies, 0);  // a writer seen before the copy spares it
        if (open)
            QVERIFY(open->finish());
        // Every byte written, before the move and after it, is in the one file there is.
        const bool writes = open_flags >= 0 && (open_flags & O_ACCMODE) != O_RDONLY;
        const QByteArray all = writes ? QByteArray("first second") : QByteArray();
        const bool moved = expected == SafeMove::Outcome::Moved;
        QCOMPARE(before, writes ? QByteArray("first") : QByteArray());
        QCOMPARE(read(moved ? target : source), all);
        QCOMPARE(QFileInfo::exists(source), !moved);
        QCOMPARE(entries(target_folder(across_volumes)),
                 moved ? QStringList{QStringLiteral("recording.wav")} : QStringList());
        if (moved)
            return;

        if (needs_every_process && once_closed == SafeMove::Outcome::Moved && !sees_every_process())
            QSKIP("The open files of some process can't be read here");
        attempt = move_as(mover, source, target);
        QVERIFY(attempt.made);
        QCOMPARE(attempt.outcome, once_closed);
        QCOMPARE(attempt.writers_unknown, others_file && once_closed == SafeMove::Outcome::Moved);
        const bool moved_later = once_closed == SafeMove::Outcome::Moved;
        QCOMPARE(read(moved_later ? target : source), all);
        QCOMPARE(entries(target_folder(across_volumes)),
                 moved_later ? QStringList{QStringLiteral("recording.wav")} : QStringList());
    }

    // A closed file of another user, met by an ordinary user's mover: whether a program writes it
    // can't be told, and it is moved where that can be done. A copy to another volume is checked
    // against the source's size and time before the source goes; a file that can't be read can't
    // be copied, and the move fails for that reason.
    void anotherUsersFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("across_volumes");
        QTest::addColumn<bool>("changed_during_copy");
        QTest::addColumn<SafeMove::Outcome>("expected");
        QTest::addColumn<QString>("error");
        const auto Moved = SafeMove::Outcome::Moved;
        QTest::newRow("readable, same volume") << 0644 << false << false << Moved << QString();
        QTest::newRow("readable, across volumes") << 0644 << true << false << Moved << QString();
        QTest::newRow("readable, across volumes, written during the copy")
            << 0666 << true << true << SafeMove::Outcome::Busy << QString();
        QTest::newRow("unreadable, same volume") << 0600 << false << false << Moved << QString();
        QTest::newRow("unreadable, across volumes")
            << 0600 << true << false << SafeMove::Outcome::Failed << QStringLiteral("Permission denied");
    }

    void anotherUsersFile()
    {
        QFETCH(int, mode);
        QFETCH(bool, across_volumes);
        QFETCH(bool, changed_during_copy);
        QFETCH(SafeMove::Outcome, expected);
        QFETCH(QString, error);
        if (::geteuid() != 0)
            QSKIP("Taking on another user's ids needs root");
        for (const QString &folder : {disk_dir.path(), memory_dir.path()})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        for (const QString &folder : {source_folder, target_folder(across_volumes)})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        const QString source = source_folder + QStringLiteral("/report.pdf");
        const QString target = target_folder(across_volumes) + QStringLiteral("/report.pdf");
        const QByteArray native = QFile::encodeName(source);
        write(source, "report");
        const struct timespec times[2] = {{1500000000, 0}, {1600000000, 987654321}};
        QVERIFY(::utimensat(AT_FDCWD, native.constData(), times, 0) == 0);
        QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0);
        // Another program appends to the file once it is copied, without holding it open before.
        if (changed_during_copy)
            SafeMove::set_copy_finished_hook([native] {
                const int file = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (file >= 0 && ::write(file, " more", 5) == 5)
                    ::close(file);
            });

        const Attempt attempt = move_as(kNobody, source, target);
        QVERIFY(attempt.made);
        QVERIFY(!attempt.being_written);
        QCOMPARE(attempt.outcome, expected);
        QCOMPARE(attempt.error, error);
        QCOMPARE(attempt.writers_unknown, expected == SafeMove::Outcome::Moved);
        if (expected == SafeMove::Outcome::Moved) {
            QVERIFY(!QFileInfo::exists(source));
            QCOMPARE(read(target), QByteArray("report"));
            QCOMPARE(qint64(status(target).st_mtim.tv_nsec), qint64(987654321));
            QCOMPARE(entries(target_folder(across_volumes)), QStringList{QStringLiteral("report.pdf")});
        } else {
            QCOMPARE(read(source), changed_during_copy ? QByteArray("report more") : QByteArray("report"));
            QCOMPARE(entries(target_folder(across_volumes)), QStringList());
        }
    }

    // Without a lease, a writer that opens the file while it is copied is seen right before the
    // original would be deleted: the copy goes, and what the writer writes stays with the original.
    void withoutLeaseWriterArrivingDuringCopyKeepsTheFile()
    {
        if (!sees_every_process())
            QSKIP("The open files of some process can't be read here");
        const QString source = source_folder + QStringLiteral("/log.txt");
        const QString target = memory_target + QStringLiteral("/log.txt");
        write(source, "line 1\n");
        SafeMove::set_lease_refusal_for_tests(EINVAL);
        QFile writer(source);
        SafeMove::set_copy_finished_hook([&] { QVERIFY(writer.open(QIODevice::Append)); });

        QCOMPARE(move_file(source, target).outcome, SafeMove::Outcome::Busy);
        QVERIFY(writer.isOpen());
        writer.write("line 2\n");
        writer.close();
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
        QVERIFY(::symlink("../real.pdf", QFile::encodeName(source).constData()) == 0);
        const QString target = target_folder(across_volumes) + QStringLiteral("/link.pdf");

        QVERIFY(move_file(source, target).outcome == SafeMove::Outcome::Moved);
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
        const QString alive = QString::number(::getppid());
        const QStringList names{QStringLiteral(".pindle-move-999999999-Ab12Cd"),
                                QStringLiteral(".pindle-move-") + QString::number(::getpid())
                                    + QStringLiteral("-Xy34Zw"),
                                QStringLiteral(".pindle-move-") + alive + QStringLiteral("-Qq12Rr"),
                                QStringLiteral(".pindle-move-older"),
                                QStringLiteral("pindle-move-1-keep"),
                                QStringLiteral("a.txt")};
        for (const QString &name : names)
            write(memory_target + QLatin1Char('/') + name, "x");
        QVERIFY(QDir().mkpath(memory_target + QStringLiteral("/.pindle-move-1-folder")));

        QStringList removed;
        for (const SafeMove::Path &leftover : SafeMove::remove_leftovers(FilePath::to_fs(memory_target)))
            removed << FilePath::from_fs(leftover);
        removed.sort();
        QCOMPARE(removed,
                 QStringList({memory_target + QStringLiteral("/.pindle-move-") + QString::number(::getpid())
                                  + QStringLiteral("-Xy34Zw"),
                              memory_target + QStringLiteral("/.pindle-move-999999999-Ab12Cd"),
                              memory_target + QStringLiteral("/.pindle-move-older")}));
        QStringList kept = entries(memory_target);
        kept.sort();
        QStringList expected{QStringLiteral(".pindle-move-") + alive + QStringLiteral("-Qq12Rr"),
                             QStringLiteral(".pindle-move-1-folder"), QStringLiteral("a.txt"),
                             QStringLiteral("pindle-move-1-keep")};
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
        QVERIFY(QFile::link(pointee, source));
        const QString target = target_folder(across_volumes) + QStringLiteral("/link.txt");

        const SafeMove::Result result = move_file(source, target);
        QVERIFY2(result.outcome == SafeMove::Outcome::Moved, result.error.c_str());
        QVERIFY(!QFileInfo(source).isSymLink());
        QCOMPARE(QFileInfo(target).symLinkTarget(), pointee);
        QCOMPARE(read(pointee), QByteArray("pointed at"));
        QCOMPARE(entries(target_folder(across_volumes)), QStringList{QStringLiteral("link.txt")});
    }
};

QTEST_GUILESS_MAIN(TestSafeMove)
#include "TestSafeMove.moc"
