/*
 * Drives an EventHandler by hand. Each test builds FileSystemEvent values that point into a
 * temporary watch folder, feeds them to on_any_event, and calls check_buffer, which is the drain.
 * It then checks what is still buffered, what the diagnostic log observer collected in `lines`,
 * how many times the notifier callback fired, and what the database Log holds. Time comes from a
 * ManualClock that the tests advance, so settle, recheck and retry delays are reached to the
 * millisecond. Settings are written before a handler is constructed, and the handler keeps what it
 * read then. init() empties the database, the watch and sorted folders, the collected lines and
 * the count before every slot.
 */
#include "DatabaseHolder.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Locations.h"
#include "sorting/EventHandler.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

// The event buffer as the watcher's notifications fill it and the drain empties it, with
// notifications made by hand and real files behind them.
class TestEventBuffer : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Parent of the watch, sorted, local, small and blocked paths; it is removed when the test
    // object is destroyed.
    QTemporaryDir base_dir;
    // Set once in initTestCase to base_dir/watch, then recreated empty by init() before each slot.
    QString watch;
    QStringList lines;  // "LEVEL message"
    // Counts calls of the callback made by notifier(); it is reset to zero in init().
    int notifications = 0;
    ManualClock clock;  // the handlers' time, moved by the tests that wait

    std::function<void()> notifier()
    {
        // The handler calls this once for each event it buffers; the rows of buffer_data count on
        // that.
        return [this] { ++notifications; };
    }

    QString in_watch(const char *relative) const { return in_watch(QString::fromUtf8(relative)); }
    QString in_watch(const QString &relative) const
    {
        // An empty name gives an empty path rather than the bare watch folder, so a move step with
        // nothing on one side of '>' comes from or goes to outside the watch.
        return relative.isEmpty() ? QString() : watch + QLatin1Char('/') + relative;
    }

    // Turns a step's words into a notification. A type word that matches no kind leaves event_type
    // at its default.
    FileSystemEvent event(const QString &type, const QString &src, const QString &dest = QString(),
                          bool folder = false) const
    {
        FileSystemEvent made;
        made.is_directory = folder;
        using Type = FileSystemEvent::Type;
        // Matches the step word against the handler's own word for each kind, so these tests use
        // the same spellings that contents() prints.
        for (const Type kind : {Type::Created, Type::Modified, Type::Moved, Type::Deleted}) {
            if (type == QLatin1String(FileSystemEvent::word(kind)))
                made.event_type = kind;
        }
        // An empty source, as in "moved >a.txt", stays an empty string after conversion.
        made.src_path = in_watch(src).toStdString();
        made.dest_path = in_watch(dest).toStdString();
        return made;
    }

    // "type name" pairs with the watch folder left out of the names.
    QStringList contents(const EventHandler &handler) const
    {
        // Every occurrence of the watch prefix is removed, so a path outside the watch still shows
        // in full.
        QStringList found;
        for (const BufferedEvent &buffered : handler.buffered())
            found << buffered.event_type + QLatin1Char(' ') + buffered.path.text().remove(watch + QLatin1Char('/'));
        return found;
    }

    static void set_settle_ms(int milliseconds)
    {
        // The QSettings object writes on destruction, so the value is on disk before the next
        // handler is constructed.
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("sorting/settle_ms"), milliseconds);
    }

    static void set_remote_quiet_s(int seconds)
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        // Only handlers constructed after this call see the new quiet time, as
        // remoteFileWaitsForItsQuietTime shows.
        settings.setValue(QStringLiteral("sorting/remote_quiet_s"), seconds);
    }

    // Sets a file's modification time, `seconds` from now (before now when negative).
    static bool set_modified(const QString &path, qint64 seconds)
    {
        // The first entry leaves the access time alone with UTIME_OMIT; the second sets the
        // modification time to whole seconds from now. The change time is updated in any case.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + seconds, 0}};
        // Flag 0 follows a symlink, so the target's time is set rather than the link's.
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    }

    int error_lines() const
    {
        // Counts only lines whose level name is ERROR, as observe_lines writes them.
        return int(std::count_if(lines.begin(), lines.end(),
                                 [](const QString &line) { return line.startsWith(QStringLiteral("ERROR")); }));
    }

    void observe_lines()
    {
        // Replaces any earlier observer. stopEndsTheDrainBetweenTwoFiles swaps in its own observer
        // and calls this again to restore the collection.
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            const char *name = DiagnosticLog::level_name(level);
            lines << QString::fromLatin1(name) + QLatin1Char(' ') + message;
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_dir.isValid());
        // A settle time of zero lets a drain act on a file at once, unless a test sets a longer
        // one before building its handler.
        set_settle_ms(0);
        watch = base_dir.filePath(QStringLiteral("watch"));
        observe_lines();
    }

    // Removes the observer, so nothing calls into this object after the tests.
    void cleanupTestCase() { DiagnosticLog::set_observer({}); }

    void init()
    {
        // Clears any watch folder marked as remote by an earlier slot, so each slot starts with
        // local folders only.
        SafeMove::set_remote_folder_for_tests({});
        TestEnvironment::clear_database();
        // The watch folder and sorted output are rebuilt from nothing, so files left by an earlier
        // slot do not reach the next one.
        QDir(watch).removeRecursively();
        QDir(base_dir.filePath(QStringLiteral("sorted"))).removeRecursively();
        QVERIFY(QDir().mkpath(watch));
        // Cleared before any handler is made, so the handler's own start line is the first one
        // collected.
        lines.clear();
        notifications = 0;
    }

    void buffer_data()
    {
        // Steps: "<type> <name>", "<type> <old>><new>" for moves (either side may be empty),
        // "folder <type> <name>", "file <name>" (made on disk now), "drain".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("left");  // the buffer afterwards, in order
        // How many times the notifier is expected to fire across all the steps.
        QTest::addColumn<int>("notified");
        // The expected number of ERROR lines.
        QTest::addColumn<int>("errors");

        // Three events for one file collapse into one entry carrying the last kind, yet each event
        // still notifies: 3 calls.
        QTest::newRow("last kind wins") << QStringList{QStringLiteral("created a.txt"),
                                                       QStringLiteral("modified a.txt"),
                                                       QStringLiteral("modified a.txt")}
                                        << QStringList{QStringLiteral("modified a.txt")} << 3 << 0;
        // a.txt keeps the first place it took, even though its latest event came after b.txt's.
        QTest::newRow("first place kept")
            << QStringList{QStringLiteral("created a.txt"), QStringLiteral("created b.txt"),
                           QStringLiteral("modified a.txt")}
            << QStringList{QStringLiteral("modified a.txt"), QStringLiteral("created b.txt")} << 3 << 0;
        // a.txt exists on disk, so the drain processes it and removes its entry. Its next event
        // then comes after b.txt's.
        QTest::newRow("reported again after removal goes last")
            << QStringList{QStringLiteral("file a.txt"), QStringLiteral("created a.txt"), QStringLiteral("drain"),
                           QStringLiteral("created b.txt"), QStringLiteral("modified a.txt")}
            << QStringList{QStringLiteral("created b.txt"), QStringLiteral("modified a.txt")} << 3 << 0;
        // Files below the watch folder are neither buffered nor notified, so notified is 0.
        QTest::newRow("file in a subfolder ignored")
            << QStringList{QStringLiteral("created sub/x.txt"), QStringLiteral("modified sub/deeper/y.txt")}
            << QStringList() << 0 << 0;
        // Events for folders are ignored, whatever their kind.
        QTest::newRow("folders ignored") << QStringList{QStringLiteral("folder created sub"),
                                                        QStringLiteral("folder moved sub>sub2"),
                                                        QStringLiteral("folder deleted sub2")}
                                         << QStringList() << 0 << 0;
        // A deletion reaches the buffer but is dropped at the drain without an error.
        QTest::newRow("deletion dropped at the drain")
            << QStringList{QStringLiteral("created a.txt"), QStringLiteral("deleted a.txt"), QStringLiteral("drain")}
            << QStringList() << 2 << 0;
        // gone.txt was never written to disk, so the drain drops its entry.
        QTest::newRow("vanished file dropped")
            << QStringList{QStringLiteral("created gone.txt"), QStringLiteral("drain")} << QStringList() << 1 << 0;
        // After its entry was dropped, the file may enter the buffer again with a new kind.
        QTest::newRow("reported again after it was dropped")
            << QStringList{QStringLiteral("created gone.txt"), QStringLiteral("drain"),
                           QStringLiteral("deleted gone.txt")}
            << QStringList{QStringLiteral("deleted gone.txt")} << 2 << 0;
        // Same first steps as the row above it: a file that exists is processed at the drain and
        // leaves the buffer.
        QTest::newRow("sorted file leaves the buffer")
            << QStringList{QStringLiteral("file a.txt"), QStringLiteral("created a.txt"), QStringLiteral("drain")}
            << QStringList() << 1 << 0;
        // A rename within the watch turns the old path's entry, in its first place, into a
        // deletion and adds the new path as moved. The move notifies twice, so the total is 1 + 2
        // = 3.
        QTest::newRow("rename within: new path, old one deleted")
            << QStringList{QStringLiteral("modified a.old"), QStringLiteral("moved a.old>a.txt")}
            << QStringList{QStringLiteral("deleted a.old"), QStringLiteral("moved a.txt")} << 3 << 0;
        // With no source, only the destination is buffered, as moved.
        QTest::newRow("moved in from outside")
            << QStringList{QStringLiteral("moved >a.txt")} << QStringList{QStringLiteral("moved a.txt")} << 1 << 0;
        // With no destination, the source's entry becomes a deletion: one notification from the
        // creation and one from the move.
        QTest::newRow("moved out: a deletion")
            << QStringList{QStringLiteral("created a.txt"), QStringLiteral("moved a.txt>")}
            << QStringList{QStringLiteral("deleted a.txt")} << 2 << 0;
        QTest::newRow("moved out and drained without error")
            << QStringList{QStringLiteral("created a.txt"), QStringLiteral("moved a.txt>"), QStringLiteral("drain")}
            << QStringList() << 2 << 0;
        // The destination lies in a subfolder and is ignored, so only the source's deletion
        // remains.
        QTest::newRow("moved into a subfolder: a deletion") << QStringList{QStringLiteral("moved a.txt>sub/a.txt")}
                                                            << QStringList{QStringLiteral("deleted a.txt")} << 1 << 0;
        // The source lies in a subfolder and is ignored; the destination is buffered as moved.
        QTest::newRow("moved up from a subfolder") << QStringList{QStringLiteral("moved sub/a.txt>a.txt")}
                                                   << QStringList{QStringLiteral("moved a.txt")} << 1 << 0;
        // The a.old entry becomes a deletion, and the drain drops it. a.txt, written on disk
        // beforehand, is processed under its new name, so the buffer ends empty.
        QTest::newRow("renamed file sorted under its new name")
            << QStringList{QStringLiteral("created a.old"), QStringLiteral("file a.txt"),
                           QStringLiteral("moved a.old>a.txt"), QStringLiteral("drain")}
            << QStringList() << 3 << 0;
    }

    void buffer()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        QFETCH(int, notified);
        QFETCH(int, errors);

        // The handler starts with an empty buffer and logs its start line, which error_lines does
        // not count.
        EventHandler handler(watch, notifier());
        for (const QString &step : steps) {
            // Steps are split on spaces, so the names in the rows cannot contain spaces.
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.at(0) == QLatin1String("drain")) {
                handler.check_buffer();
            } else if (words.at(0) == QLatin1String("file")) {
                TestEnvironment::write_file(in_watch(words.at(1)));
            } else {
                const bool folder = words.at(0) == QLatin1String("folder");
                const QString type = words.at(folder ? 1 : 0);
                // "a.txt>" splits into "a.txt" and an empty name. A name without '>' has no second
                // part, so value(1) gives an empty string and the event has no destination.
                const QStringList paths = words.at(folder ? 2 : 1).split(QLatin1Char('>'));
                // Real files are written only by "file" steps; every other step only notifies.
                handler.on_any_event(event(type, paths.at(0), paths.value(1), folder));
            }
        }
        // The buffer's order is compared, not just its contents.
        QCOMPARE(contents(handler), left);
        QCOMPARE(notifications, notified);
        QCOMPARE(error_lines(), errors);
    }

    // One buffer for several watch folders: a file lying directly in any of them is buffered, one
    // in a subfolder of any is not; a watch folder deleted or moved away is noted as lost once, a
    // subfolder is not.
    void notificationsFromSeveralFolders()
    {
        using Type = FileSystemEvent::Type;
        // This folder is never created on disk; only notifications name it.
        const QString further = base_dir.path() + QStringLiteral("/further");
        EventHandler handler(QStringList{watch, further}, notifier());
        // Sends absolute paths with no destination, without going through event(), so paths
        // outside the first watch folder can be named.
        const auto notify = [&handler](const QString &path, Type type, bool folder) {
            FileSystemEvent made;
            made.is_directory = folder;
            made.event_type = type;
            made.src_path = path.toStdString();
            handler.on_any_event(made);
        };
        notify(watch + QStringLiteral("/a.txt"), Type::Created, false);
        notify(further + QStringLiteral("/b.txt"), Type::Modified, false);
        notify(further + QStringLiteral("/sub/c.txt"), Type::Created, false);
        notify(further + QStringLiteral("2/d.txt"), Type::Created, false);  // a name that begins like it
        // Deleting a subfolder of a watch folder is neither buffered nor noted as lost.
        notify(further + QStringLiteral("/sub"), Type::Deleted, true);
        notify(further, Type::Deleted, true);
        // A second event for the same lost folder must not list it a second time.
        notify(further, Type::Moved, true);

        QStringList found;
        for (const BufferedEvent &buffered : handler.buffered())
            found << buffered.event_type + QLatin1Char(' ') + buffered.path.text();
        QCOMPARE(found,
                 QStringList({QStringLiteral("created ") + watch + QStringLiteral("/a.txt"),
                              QStringLiteral("modified ") + further + QStringLiteral("/b.txt")}));
        // The two folder events produced one entry here.
        QCOMPARE(handler.lost_folders(), QStringList{further});
        // Two buffered files give two notifications; the lost folder raises none.
        QCOMPARE(notifications, 2);
    }

    void linesOfBufferAndDrain()
    {
        // Only a.txt exists on disk; b.txt and gone.txt exist only in notifications.
        const QString a = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        // The folder event is expected to log nothing: no line for it appears in the expected
        // lines below.
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("sub"), QString(), true));
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("sub/x.txt")));
        handler.on_any_event(event(QStringLiteral("deleted"), QStringLiteral("b.txt")));
        handler.on_any_event(event(QStringLiteral("modified"), QStringLiteral("gone.txt")));
        // This drain should produce every line after "Timer triggered" in the expected list.
        handler.check_buffer();

        const QString b = watch + QStringLiteral("/b.txt");
        const QString gone = watch + QStringLiteral("/gone.txt");
        // The expected list pins the exact wording and order. The deletion is logged as not
        // handled, and gone.txt gets a single line with no "Found buffered event" before it.
        QCOMPARE(
            lines,
            QStringList({
                QStringLiteral("INFO EventHandler initialized with desktop path: ") + watch,
                QStringLiteral("DEBUG Buffered event: created for file: ") + a,
                QStringLiteral("DEBUG Ignored event for file in subdirectory: ") + watch + QStringLiteral("/sub/x.txt"),
                QStringLiteral("DEBUG Buffered event: deleted for file: ") + b,
                QStringLiteral("DEBUG Buffered event: modified for file: ") + gone,
                QStringLiteral("DEBUG Timer triggered. Checking buffer for events to process."),
                QStringLiteral("DEBUG Found buffered event: created for file: %1. Processing...").arg(a),
                QStringLiteral("DEBUG Processing event: created for file: ") + a,
                QStringLiteral("INFO Attempting to sort file: ") + a,
                QStringLiteral("DEBUG Found buffered event: deleted for file: %1. Processing...").arg(b),
                QStringLiteral("DEBUG Event type deleted for file: %1 is not handled.").arg(b),
                QStringLiteral("DEBUG File %1 is gone; it is not sorted.").arg(gone),
            }));
        QCOMPARE(notifications, 3);  // one per buffered event; a file matching no rule raises none
        // Only a.txt, the one file on disk, adds an entry to the database log.
        QCOMPARE(Log::all().size(), 1);
        QCOMPARE(Log::all().first().title, QStringLiteral("File Sorted"));
    }

    // The handler says when its drain has something to do: the moment the earliest buffered file
    // becomes quiet, a while later for a file that another program writes, never when nothing is
    // buffered.
    void nextCheckIsTheEarliestDueMoment()
    {
        // Read when the handler below is constructed, so both files need a full minute of quiet.
        set_settle_ms(60000);
        {
            EventHandler handler(watch, notifier(), nullptr, clock);
            // Zero means the drain has nothing to wait for, since the buffer is empty.
            QCOMPARE(handler.next_check_ms(), 0);
            TestEnvironment::write_file(in_watch("a.txt"));
            TestEnvironment::write_file(in_watch("b.txt"));
            handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
            // Due times are absolute clock milliseconds: the moment of the notification plus the
            // settle time.
            const qint64 a_due = clock.now_ms() + 60000;
            QCOMPARE(handler.next_check_ms(), a_due);
            // b is due at a_due + 5, so the earliest due moment stays a's.
            clock.advance(5);
            handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("b.txt")));
            QCOMPARE(handler.next_check_ms(), a_due);
            // Neither file has reached its settle time, so both stay and the due moment is
            // unchanged.
            handler.check_buffer();  // neither is quiet yet
            QCOMPARE(contents(handler),
                     QStringList({QStringLiteral("created a.txt"), QStringLiteral("created b.txt")}));
            QCOMPARE(handler.next_check_ms(), a_due);
        }
        // The first handler has gone out of scope; the next one reads a settle time of zero.
        set_settle_ms(0);

        EventHandler handler(watch, notifier(), nullptr, clock);
        QFile writer(in_watch("a.txt"));
        // Keeping a.txt open for appending makes it a file that another program is still writing.
        QVERIFY(writer.open(QIODevice::Append));
        handler.on_any_event(event(QStringLiteral("modified"), QStringLiteral("a.txt")));
        handler.check_buffer();
        QCOMPARE(contents(handler), QStringList{QStringLiteral("modified a.txt")});
        // A file held back because it is being written is checked again recheck_ms later, not at
        // once.
        QCOMPARE(handler.next_check_ms(), clock.now_ms() + handler.recheck_ms);

        writer.close();
        // After the writer closes and recheck_ms passes, the next drain sorts the file and the
        // buffer empties.
        clock.advance(handler.recheck_ms);
        handler.check_buffer();
        QCOMPARE(contents(handler), QStringList());
        QCOMPARE(handler.next_check_ms(), 0);
        // The drain that saw the open writer made no attempt, so the attempt line appears only
        // once.
        QCOMPARE(lines.count(QStringLiteral("INFO Attempting to sort file: ") + in_watch("a.txt")), 1);
    }

    // A file is sorted once it has been quiet for the settle time: no notification, and no change
    // of size or time that the drains can see.
    void sortedOnceQuiet()
    {
        // The handler keeps 300 ms, read at construction; setting 0 right after does not change
        // it.
        set_settle_ms(300);
        EventHandler handler(watch, notifier(), nullptr, clock);
        set_settle_ms(0);
        const QString a = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"), "one");
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        const QString attempt = QStringLiteral("INFO Attempting to sort file: ") + a;

        // This first drain comes before the settle time and records the file's current state.
        handler.check_buffer();
        clock.advance(350);
        QFile file(a);  // a change without a notification
        QVERIFY(file.open(QIODevice::Append));
        // The file grows without any notification; only the next drain's look at size or time can
        // notice it.
        file.write(" two");
        file.close();
        // Although 350 ms have passed, the drain sees the change and restarts the quiet time from
        // now.
        handler.check_buffer();
        QVERIFY(!lines.contains(attempt));
        QCOMPARE(contents(handler), QStringList{QStringLiteral("created a.txt")});

        // 299 ms after the change was seen, the file is still 1 ms short of quiet.
        clock.advance(299);
        handler.check_buffer();
        QVERIFY(!lines.contains(attempt));
        // Exactly 300 ms after the drain that saw the change, so this drain sorts the file.
        clock.advance(1);
        handler.check_buffer();
        QCOMPARE(lines.count(attempt), 1);
        QCOMPARE(contents(handler), QStringList());
    }

    // On a network or FUSE file system a file waits for the longer quiet time, told once why;
    // another computer's write, seen only as a change of size at a drain, makes it wait anew.
    void remoteFileWaitsForItsQuietTime()
    {
        set_settle_ms(1000);
        // Like settle_ms, this is read when the handler below is constructed.
        set_remote_quiet_s(60);
        const QString sorted = base_dir.filePath(QStringLiteral("sorted"));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), sorted);
        // Marks the watch folder as remote, so its files get the 60 s quiet time instead of the 1
        // s settle time.
        SafeMove::set_remote_folder_for_tests(FilePath::to_fs(watch));
        EventHandler handler(watch, notifier(), nullptr, clock);
        set_settle_ms(0);
        const QString a = TestEnvironment::write_file(in_watch("a.txt"), "one");
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        const qint64 seen = clock.now_ms();
        const QString held =
            QStringLiteral("INFO File %1 lies on a network or FUSE file system, where another computer may "
                           "still be writing it; it is left where it is until it has been unchanged for 60 s.")
                .arg(a);
        const QString attempt = QStringLiteral("INFO Attempting to sort file: ") + a;

        // Once the settle time passes, the drain logs why the file waits and keeps it.
        clock.advance(1000);
        handler.check_buffer();
        QCOMPARE(lines.count(held), 1);
        // The remote quiet time counts from the notification: seen + 60000.
        QCOMPARE(handler.next_check_ms(), seen + 60000);
        clock.advance(29000);
        QFile file(a);
        QVERIFY(file.open(QIODevice::Append));
        // The other computer's write is imitated by a change with no notification, 30 s after the
        // notification.
        file.write(" two");
        file.close();
        // Now 60 s after the notification, which would be due, but the drain sees the new size and
        // restarts the wait.
        clock.advance(30000);
        handler.check_buffer();  // sees the change: 60 s more from now
        QVERIFY(!lines.contains(attempt));
        const qint64 changed = clock.now_ms();
        clock.advance(1000);
        handler.check_buffer();
        // The new wait counts from the drain that saw the change, not from the later drain.
        QCOMPARE(handler.next_check_ms(), changed + 60000);
        // 59999 ms after the change was seen, the file is still not sorted.
        clock.advance(58999);
        handler.check_buffer();
        QVERIFY(!lines.contains(attempt));
        clock.advance(1);
        handler.check_buffer();
        QCOMPARE(lines.count(attempt), 1);
        QFile moved(sorted + QStringLiteral("/a.txt"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        // The content written in both parts arrives intact at the destination.
        QCOMPARE(moved.readAll(), QByteArray("one two"));
        // The reason for waiting is logged only once, even though the file waited twice.
        QCOMPARE(lines.count(held), 1);
        QCOMPARE(error_lines(), 0);
    }

    // Notifications miss other computers' writes on a network folder: a look at it buffers what
    // is new or changed since the last look, and nothing else; local folders are left to their
    // notifications.
    void lookAtRemoteFolders()
    {
        // A folder that is not marked as remote, watched beside the remote one.
        const QString local = base_dir.filePath(QStringLiteral("local"));
        QVERIFY(QDir().mkpath(local));
        TestEnvironment::write_file(in_watch("kept.txt"), "kept");
        const QString changed = TestEnvironment::write_file(in_watch("changed.txt"), "first");
        SafeMove::set_remote_folder_for_tests(FilePath::to_fs(watch));
        EventHandler handler(QStringList{watch, local}, notifier(), nullptr, clock);
        // Only folders marked as remote are looked at; local stays with its notifications.
        QCOMPARE(handler.remote_folders(), QStringList{watch});

        // The first look only takes note of what lies there, so the files that already existed are
        // not buffered.
        handler.look_at_remote_folders();  // takes note of what lies there
        QCOMPARE(contents(handler), QStringList());
        TestEnvironment::write_file(in_watch("new.txt"), "new");
        QFile file(changed);
        QVERIFY(file.open(QIODevice::Append));
        file.write(" and more");
        file.close();
        // A new file in the local folder, with no notification, is never buffered by a look.
        TestEnvironment::write_file(local + QStringLiteral("/local.txt"));
        handler.look_at_remote_folders();
        QStringList found = contents(handler);
        // Sorted before comparing, because the order of a look's entries is not fixed.
        found.sort();
        QCOMPARE(found, QStringList({QStringLiteral("created new.txt"), QStringLiteral("modified changed.txt")}));
        handler.look_at_remote_folders();  // nothing changed since
        // Two notifications, one per buffered file; the third look added nothing.
        QCOMPARE(notifications, 2);
    }

    // When continuous sorting goes on at a start, what arrived while the program was not running
    // is buffered as created: by a modification time later than the end, or by a change time
    // later than it (a file moved in keeps its old modification time). What lay there before
    // stays unbuffered, and so do unfinished downloads.
    void arrivalsSinceTheLastEnd()
    {
        // before.txt has its modification and change times at about now.
        TestEnvironment::write_file(in_watch("before.txt"));
        const QString later = TestEnvironment::write_file(in_watch("later.txt"));
        // later.txt's modification time is set an hour ahead, past any end used below.
        QVERIFY(set_modified(later, 3600));
        const QString moved_in = TestEnvironment::write_file(in_watch("moved_in.txt"));
        // A modification time a year back, while the change time stays about now, as for a file
        // that was moved in.
        QVERIFY(set_modified(moved_in, -365 * 24 * 3600));
        // A partial download: it is never buffered as an arrival.
        TestEnvironment::write_file(in_watch("film.mkv.part"));
        EventHandler handler(watch, notifier(), nullptr, clock);
        // Nothing has been buffered as an arrival yet, so there is no moment to report.
        QVERIFY(!handler.unsorted_since().isValid());

        // Ended after every change made above: only the later modification time counts.
        QCOMPARE(handler.buffer_arrivals(watch, QDateTime::currentDateTimeUtc().addMSecs(1)), 1);
        // With the end 1 ms after now, only later.txt's future modification time is later;
        // moved_in's change time and before.txt's times are earlier.
        QCOMPARE(contents(handler), QStringList{QStringLiteral("created later.txt")});
        // The count and the folder are logged in one INFO line.
        QVERIFY(lines.contains(
            QStringLiteral("INFO 1 file arrived in %1 while Pindle was not running; it is sorted as new.").arg(watch)));
        QVERIFY(handler.unsorted_since() < QDateTime::currentDateTimeUtc().addSecs(3600));

        // Ended an hour ago: each was made or moved in since.
        QCOMPARE(handler.buffer_arrivals(watch, QDateTime::currentDateTimeUtc().addSecs(-3600)), 3);
        // With the end an hour back, each of the three passes by one of its times; the .part file
        // is still left out.
        QStringList found = contents(handler);
        found.sort();
        QCOMPARE(found,
                 QStringList({QStringLiteral("created before.txt"), QStringLiteral("created later.txt"),
                              QStringLiteral("created moved_in.txt")}));
        // The files left buffered are newer than the moment the next start takes them up from.
        const QDateTime unsorted = handler.unsorted_since();
        // The moment the next start would take arrivals up from.
        QVERIFY(unsorted.isValid());
        // Passing that moment back in finds the same three files, so none of them is older than
        // it.
        QCOMPARE(handler.buffer_arrivals(watch, unsorted), 3);
        QCOMPARE(error_lines(), 0);
    }

    // Entries that can't or mustn't be sorted are dropped with one line; a file being written
    // stays, reported once however many drains pass, and is sorted once its writer is done.
    void drainHoldsBackWhatIsNotReady()
    {
        // A named pipe, which is not a regular file.
        QVERIFY(::mkfifo(QFile::encodeName(in_watch("pipe")).constData(), 0644) == 0);
        // A link whose target does not exist.
        QVERIFY(QFile::link(in_watch("nowhere"), in_watch("dangling.pdf")));
        QVERIFY(QDir().mkpath(in_watch("sub")));
        // A link to a folder, which also counts as not a regular file.
        QVERIFY(QFile::link(in_watch("sub"), in_watch("folder.lnk")));
        // An empty x.pdf beside x.pdf.part is a download placeholder.
        TestEnvironment::write_file(in_watch("x.pdf"), QByteArray());
        TestEnvironment::write_file(in_watch("x.pdf.part"), "half");
        QFile writer(in_watch("busy.txt"));
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("still going");
        // Flushed, so the data is on disk while the file stays open.
        writer.flush();

        EventHandler handler(watch, notifier());
        const QStringList names{QStringLiteral("pipe"),  QStringLiteral("dangling.pdf"), QStringLiteral("folder.lnk"),
                                QStringLiteral("x.pdf"), QStringLiteral("x.pdf.part"),   QStringLiteral("busy.txt")};
        for (const QString &name : names)
            handler.on_any_event(event(QStringLiteral("created"), name));
        // The .part file is turned away at notification time, not at the drain.
        QVERIFY(lines.contains(QStringLiteral("DEBUG Ignored event for unfinished file: ") + in_watch("x.pdf.part")));
        // Cleared so that only lines from the drains below are compared.
        lines.clear();
        // Three drains, and each reason must still appear exactly once.
        for (int drain = 0; drain < 3; ++drain)
            handler.check_buffer();

        const QString not_regular = QStringLiteral("INFO %1 is not a regular file; it is not sorted.");
        QStringList expected{
            not_regular.arg(in_watch("pipe")), not_regular.arg(in_watch("dangling.pdf")),
            not_regular.arg(in_watch("folder.lnk")),
            QStringLiteral("INFO File %1 is an empty placeholder for a download in progress; it is not sorted.")
                .arg(in_watch("x.pdf")),
            QStringLiteral("INFO File %1 is still being written by another program; it is left where it is for now.")
                .arg(in_watch("busy.txt"))};
        // Only INFO and ERROR lines are compared, in buffer order; no ERROR line is expected.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^(INFO|ERROR) "))), expected);
        // The other entries are dropped; only the file being written stays buffered.
        QCOMPARE(contents(handler), QStringList{QStringLiteral("created busy.txt")});

        // Once the writer is done, the next drain sorts busy.txt, since the settle time is zero.
        writer.close();
        handler.check_buffer();
        QVERIFY(lines.contains(QStringLiteral("INFO Attempting to sort file: ") + in_watch("busy.txt")));
        QCOMPARE(contents(handler), QStringList());
    }

    // A document open in an editor is saved again and again while the user works on it: with the
    // editor's marker beside it, it stays buffered, reported once, and is sorted once the marker
    // is gone. The marker itself is never sorted.
    void documentOpenInAnEditorWaits_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("marker");
        // For every row the marker is a name that is not buffered, so the first check expects 0
        // entries.
        QTest::addColumn<bool>("marker_buffered");  // whether the marker is a name that is sorted

        QTest::newRow("office suite") << "report.odt"
                                      << ".~lock.report.odt#" << false;
        QTest::newRow("word processor") << "memo.docx"
                                        << "~$memo.docx" << false;
        // The marker keeps "~$" and drops the document name's first two characters:
        // "quarterly.docx" gives "~$arterly.docx".
        QTest::newRow("word processor, long name") << "quarterly.docx"
                                                   << "~$arterly.docx" << false;
        QTest::newRow("vim") << "notes.txt"
                             << ".notes.txt.swp" << false;
        // Each vim swap name is a marker on its own: .swp, .swo and .swx are separate rows.
        QTest::newRow("vim, second swap") << "notes.txt"
                                          << ".notes.txt.swo" << false;
        QTest::newRow("vim, third swap") << "notes.txt"
                                         << ".notes.txt.swx" << false;
        // The marker is made as a symlink, and its target does not exist.
        QTest::newRow("emacs, a link to nowhere") << "notes.txt"
                                                  << ".#notes.txt" << false;
    }

    void documentOpenInAnEditorWaits()
    {
        QFETCH(QString, document);
        QFETCH(QString, marker);
        QFETCH(bool, marker_buffered);
        // The one rule whose destination is the sorted folder that the document must reach once
        // released.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), base_dir.filePath(QStringLiteral("sorted")));
        TestEnvironment::write_file(in_watch(document), "draft");
        // For emacs the marker is a symlink to a name that does not exist, not a regular file.
        if (marker.startsWith(QLatin1String(".#")))
            QVERIFY(QFile::link(QStringLiteral("user@host.4242:1700000000"), in_watch(marker)));
        else
            TestEnvironment::write_file(in_watch(marker), "lock");

        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("created"), marker));
        // The marker's own event adds no entry, as marker_buffered is false in every row.
        QCOMPARE(contents(handler).size(), int(marker_buffered));
        handler.on_any_event(event(QStringLiteral("modified"), document));
        // Three drains while the marker stands, yet the open-in-an-editor line is logged only
        // once.
        for (int drain = 0; drain < 3; ++drain)
            handler.check_buffer();

        const QString open = QStringLiteral("INFO File %1 is open in an editor; it is left where it is for now.")
                                 .arg(in_watch(document));
        QCOMPARE(lines.count(open), 1);
        // The document has not moved while its marker is present.
        QVERIFY(QFileInfo::exists(in_watch(document)));
        QCOMPARE(contents(handler), QStringList{QStringLiteral("modified ") + document});

        // The marker is removed on disk and notified, and the next drain sorts the document.
        QVERIFY(QFile::remove(in_watch(marker)));
        handler.on_any_event(event(QStringLiteral("deleted"), marker));
        handler.check_buffer();
        QVERIFY(!QFileInfo::exists(in_watch(document)));
        // The document arrives under its own name in the sorted folder.
        QVERIFY(QFileInfo::exists(base_dir.filePath(QStringLiteral("sorted/")) + document));
        QCOMPARE(contents(handler), QStringList());
        QCOMPARE(error_lines(), 0);
    }

    // A move that failed in a way the user may mend is tried again after a wait, its failure
    // written once; a change of the file tries it at once. One line tells when it then succeeds.
    void destinationFailureIsTriedAgain()
    {
        // The destination can't be made while a file stands where its parent folder should be.
        const QString blocker = TestEnvironment::write_file(base_dir.filePath(QStringLiteral("blocked")), "a file");
        // mkpath cannot make this folder, because its parent path is a regular file.
        const QString destination = blocker + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), destination);
        const QString a = TestEnvironment::write_file(in_watch("a.txt"), "mine");
        const QString b = TestEnvironment::write_file(in_watch("b.txt"), "mine too");

        SortRunOptions options;
        // Three retries, 400 ms apart.
        options.retry_delays_ms = {400, 400, 400};
        EventHandler handler(watch, notifier(), nullptr, clock, options);
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("b.txt")));
        // Both files fail on the same missing destination, with one ERROR line each.
        handler.check_buffer();
        const QString failure = QStringLiteral("Failed to create destination directory: %1. Error: ").arg(destination);
        QCOMPARE(lines.filter(QStringLiteral("ERROR ") + failure).size(), 2);
        // Failed files stay buffered, in their first order.
        QCOMPARE(contents(handler), QStringList({QStringLiteral("created a.txt"), QStringLiteral("created b.txt")}));

        // Not due yet: nothing is tried. Due, and failing the same way: not written again.
        const int attempts = lines.filter(QStringLiteral("INFO Attempting to sort file: ")).size();
        // A drain before the 400 ms delay attempts nothing.
        handler.check_buffer();
        QCOMPARE(lines.filter(QStringLiteral("INFO Attempting to sort file: ")).size(), attempts);
        clock.advance(400);
        handler.check_buffer();
        // At the delay both files are tried again, giving two more attempt lines.
        QCOMPARE(lines.filter(QStringLiteral("INFO Attempting to sort file: ")).size(), attempts + 2);
        // The repeated failure is the same one, so no new ERROR lines are written.
        QCOMPARE(lines.filter(QStringLiteral("ERROR ") + failure).size(), 2);

        // Mended: b changes and is tried at once; a waits for its time.
        QVERIFY(QFile::remove(blocker));
        clock.advance(5);  // a notification later than the failure
        handler.on_any_event(event(QStringLiteral("modified"), QStringLiteral("b.txt")));
        // b's change lets it be tried at once, though its retry delay has not passed.
        handler.check_buffer();
        QVERIFY(QFileInfo::exists(destination + QStringLiteral("/b.txt")));
        // a is not due until 400 ms after its last try and stays in the watch folder.
        QVERIFY(QFileInfo::exists(a));
        // Now 405 ms after a's last try, so the drain tries a again and it succeeds.
        clock.advance(400);
        handler.check_buffer();
        QVERIFY(QFileInfo::exists(destination + QStringLiteral("/a.txt")));
        QCOMPARE(contents(handler), QStringList());
        // Only a, which succeeded at a retry, gets the line saying the failure has passed.
        QCOMPARE(
            lines
                .filter(
                    QStringLiteral("INFO File %1 is sorted now; the failure that kept it in place has passed.").arg(a))
                .size(),
            1);
        // The two ERROR lines from the first drain remain the only ones.
        QCOMPARE(lines.filter(QStringLiteral("ERROR ")).size(), 2);
        // One "File Sorted" entry for each file, not one per try.
        QCOMPARE(Log::all().count(), 2 + 2 + 2 + 1);  // sorted, failed, moved, and the folder made once
    }

    // A destination volume that is full: the copy fails, nothing is left behind, and once there
    // is room again the file moves at its next try.
    void fullVolumeIsTriedAgain()
    {
        // Mount point for a 64 KiB tmpfs, too small for the 256 KiB file below.
        const QString volume = base_dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(volume));
        // Mounting needs privileges; without them the slot is skipped rather than failed.
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), volume})
            != 0)
            QSKIP("a small tmpfs can't be mounted here (not root)");
        // Unmounts on every way out of the slot, including a failed comparison that returns early.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {volume}); });
        SortingRule::create(QStringLiteral("*"), QStringLiteral("bin"), volume);
        // 256 KiB, four times the volume's size.
        const QByteArray content(256 * 1024, 'x');
        TestEnvironment::write_file(in_watch("big.bin"), content);

        SortRunOptions options;
        options.retry_delays_ms = {300, 300, 300};
        EventHandler handler(watch, notifier(), nullptr, clock, options);
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("big.bin")));
        handler.check_buffer();
        // The move fails on the full volume with one ERROR line naming the source and the
        // destination.
        QCOMPARE(lines
                     .filter(QRegularExpression(QStringLiteral("^ERROR Failed to move .*big.bin to .*big.bin. Error: "
                                                               "No space left on device$")))
                     .size(),
                 1);
        // Hidden names are included, so no partial or temporary copy is left on the volume.
        QCOMPARE(QDir(volume).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(contents(handler), QStringList{QStringLiteral("created big.bin")});

        // Grows the same mount to 1 MiB without unmounting it.
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {QStringLiteral("-o"), QStringLiteral("remount,size=1m"), volume}),
                 0);
        // The first retry delay has passed, so the next drain tries again.
        clock.advance(300);
        handler.check_buffer();
        QFile moved(volume + QStringLiteral("/big.bin"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), content);
        QVERIFY(!QFileInfo::exists(in_watch("big.bin")));
        // The success adds no ERROR line.
        QCOMPARE(lines.filter(QStringLiteral("ERROR ")).size(), 1);
    }

    // A stop ends the drain between two files: the file being moved is finished, the rest stays.
    void stopEndsTheDrainBetweenTwoFiles()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), base_dir.filePath(QStringLiteral("sorted")));
        bool stopped = false;
        SortRunOptions options;
        // Each check of run_continues returns false once the flag is set.
        options.run_continues = [&stopped] { return !stopped; };
        // A real clock, not the manual one.
        EventHandler handler(watch, notifier(), nullptr, Clock::steady(), options);
        for (int i = 0; i < 50; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i);
            TestEnvironment::write_file(in_watch(name));
            handler.on_any_event(event(QStringLiteral("created"), name));
        }
        // Replaces the line collection for this drain: the first successful move sets the stop
        // flag.
        DiagnosticLog::set_observer([&](DiagnosticLog::Level, const QString &message) {
            if (message.startsWith(QLatin1String("Successfully moved")))
                stopped = true;
        });
        handler.check_buffer();
        // Restores the collecting observer for the rest of the run.
        observe_lines();

        // The stop is checked between files, so the move in progress finishes and the 49 other
        // files stay in the watch folder.
        QCOMPARE(QDir(base_dir.filePath(QStringLiteral("sorted"))).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(watch).entryList(QDir::Files).size(), 49);
    }

    // A database that another program holds locked ends the drain at the first file that needs
    // it: every later file would wait for the lock in vain. The files stay buffered.
    void lockedDatabaseEndsTheDrain()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), base_dir.filePath(QStringLiteral("sorted")));
        EventHandler handler(watch, notifier());
        for (const char *name : {"a.txt", "b.txt"}) {
            TestEnvironment::write_file(in_watch(name));
            handler.on_any_event(event(QStringLiteral("created"), QString::fromLatin1(name)));
        }
        DatabaseHolder holder;
        // Holds the database locked for the drain below.
        QVERIFY(holder.hold(Database::path()));

        handler.check_buffer();
        QVERIFY(holder.release());

        // Only a.txt is attempted; the drain ends before b.txt.
        QCOMPARE(lines.filter(QStringLiteral("INFO Attempting to sort file: ")).size(), 1);
        // a.txt's failure is logged once, with a message that mentions the lock.
        QCOMPARE(
            lines
                .filter(QRegularExpression(QStringLiteral("^ERROR Error processing event for file .*/a.txt: .*locked")))
                .size(),
            1);
        // Both entries stay buffered, in their first order.
        QCOMPARE(contents(handler), QStringList({QStringLiteral("created a.txt"), QStringLiteral("created b.txt")}));
        // With the lock released, the next drain sorts both files and leaves the watch empty.
        handler.check_buffer();
        QCOMPARE(contents(handler), QStringList());
        QCOMPARE(QDir(watch).entryList(QDir::Files), QStringList());
    }

    // A file's neighbours hold it back alike in a pass, which looks them up in the listing it has
    // made, and when watched, which looks them up on disk. A neighbour "@name" is a link that
    // leads nowhere.
    void neighboursHoldBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("neighbours");
        // Whether the file must stay where it is, in a pass and when watched alike.
        QTest::addColumn<bool>("held");
        const QByteArray text("text");
        QTest::newRow("alone") << QStringLiteral("report.docx") << text << QStringList() << false;
        QTest::newRow("Word's marker") << QStringLiteral("report.docx") << text
                                       << QStringList{QStringLiteral("~$report.docx")} << true;
        // Word's marker drops the first two characters of a long name: "report.docx" gives
        // "~$port.docx".
        QTest::newRow("Word's short marker")
            << QStringLiteral("report.docx") << text << QStringList{QStringLiteral("~$port.docx")} << true;
        QTest::newRow("LibreOffice's lock")
            << QStringLiteral("notes.odt") << text << QStringList{QStringLiteral(".~lock.notes.odt#")} << true;
        QTest::newRow("vim's swap file") << QStringLiteral("notes.txt") << text
                                         << QStringList{QStringLiteral(".notes.txt.swo")} << true;
        QTest::newRow("emacs's link") << QStringLiteral("notes.txt") << text
                                      << QStringList{QStringLiteral("@.#notes.txt")} << true;
        // A marker for another name does not hold notes.txt back.
        QTest::newRow("another file's marker")
            << QStringLiteral("notes.txt") << text << QStringList{QStringLiteral(".other.txt.swp")} << false;
        QTest::newRow("placeholder") << QStringLiteral("x.pdf") << QByteArray()
                                     << QStringList{QStringLiteral("x.pdf.part")} << true;
        // The placeholder's neighbour can also be a link that leads nowhere.
        QTest::newRow("placeholder as a link")
            << QStringLiteral("x.pdf") << QByteArray() << QStringList{QStringLiteral("@x.pdf.crdownload")} << true;
        // With content, x.pdf is a finished download, and the .part beside it does not hold it
        // back.
        QTest::newRow("download done") << QStringLiteral("x.pdf") << text << QStringList{QStringLiteral("x.pdf.part")}
                                       << false;
        // An empty file with no neighbour is sorted like any other.
        QTest::newRow("empty file alone") << QStringLiteral("x.pdf") << QByteArray() << QStringList() << false;
    }

    void neighboursHoldBack()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, neighbours);
        QFETCH(bool, held);
        const QString sorted = base_dir.filePath(QStringLiteral("sorted"));
        // One rule for each file type in the rows, all sending to the sorted folder.
        for (const QString &type :
             {QStringLiteral("docx"), QStringLiteral("odt"), QStringLiteral("txt"), QStringLiteral("pdf")})
            SortingRule::create(QStringLiteral("*"), type, sorted);
        // Each row runs twice, first as a pass and then as watched, with both folders rebuilt each
        // time.
        for (const bool watched : {false, true}) {
            QDir(watch).removeRecursively();
            QDir(sorted).removeRecursively();
            QVERIFY(QDir().mkpath(watch));
            TestEnvironment::write_file(in_watch(file), content);
            for (const QString &neighbour : neighbours) {
                // A leading '@' makes a link named by the rest of the text, pointing to "nowhere".
                if (neighbour.startsWith(QLatin1Char('@')))
                    QVERIFY(QFile::link(QStringLiteral("nowhere"), in_watch(neighbour.mid(1))));
                else
                    TestEnvironment::write_file(in_watch(neighbour), "theirs");
            }
            EventHandler handler(watch, notifier(), nullptr, clock);
            if (watched) {
                handler.on_any_event(event(QStringLiteral("created"), file));
                handler.check_buffer();
            } else {
                // In a pass, the result's moved count is 0 for a held file and 1 otherwise.
                QCOMPARE(handler.process_existing_files().moved, held ? 0 : 1);
            }
            // A held file is still in the watch folder and absent from the sorted folder;
            // otherwise the reverse.
            QVERIFY2(QFileInfo::exists(in_watch(file)) == held, watched ? "watched" : "in a pass");
            QCOMPARE(QFileInfo::exists(QDir(sorted).filePath(file)), !held);
        }
    }

    void overflowBuffersEveryFile()
    {
        // A hidden file and a file in a subfolder, to show which files an overflow takes up.
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral(".hidden"), QStringLiteral("sub/x.txt")})
            TestEnvironment::write_file(in_watch(name));
        // A link to a.txt, which the overflow also buffers.
        QVERIFY(QFile::link(in_watch(QStringLiteral("a.txt")), in_watch(QStringLiteral("link.txt"))));
        EventHandler handler(watch, notifier());
        // An entry already buffered before the overflow.
        handler.on_any_event(event(QStringLiteral("deleted"), QStringLiteral("old.txt")));
        // Cleared so the overflow's ERROR line is the first one collected.
        lines.clear();

        handler.on_overflow();

        QCOMPARE(lines.first(),
                 QStringLiteral("ERROR Change notifications for %1 were lost; every file lying in it is "
                                "buffered again as modified.")
                     .arg(watch));
        QStringList left = contents(handler);
        // The earlier entry keeps the first place; the overflow's entries follow it.
        QCOMPARE(left.takeFirst(), QStringLiteral("deleted old.txt"));
        left.sort();
        // The hidden file and the link are buffered, but sub/x.txt is not.
        QCOMPARE(left,
                 QStringList({QStringLiteral("modified .hidden"), QStringLiteral("modified a.txt"),
                              QStringLiteral("modified link.txt")}));
        // One notification for the deletion and one for each of the three files the overflow
        // buffers.
        QCOMPARE(notifications, 4);
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestEventBuffer)
#include "TestEventBuffer.moc"
