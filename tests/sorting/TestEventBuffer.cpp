/*
 * Drives an EventHandler by hand: each test builds FileSystemEvent notifications for paths in a
 * temporary watch folder and feeds them to on_any_event or on_overflow. It then drains with
 * check_buffer and checks three things: the buffer contents, the count of notifier calls, and the
 * diagnostic lines captured by the observer installed once in initTestCase. init wipes the
 * database and the watch folder and resets the captured lines and count, so every test starts from
 * an empty folder. The settle time lives in the settings file and is written before a handler is
 * built, which sortedOnceQuiet depends on.
 */
#include "TestEnvironment.h"

#include "app/DiagnosticLog.h"
#include "app/Locations.h"
#include "sorting/EventHandler.h"
#include "store/Log.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// The event buffer as the watcher's notifications fill it and the drain empties it, with
// notifications made by hand and real files behind them.
class TestEventBuffer : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Temporary root that holds the watch folder, so everything the tests create on disk goes away
    // with it.
    QTemporaryDir base_dir;
    // Absolute path of the watch folder, set once in initTestCase; every helper below builds its
    // paths from it.
    QString watch;
    // Lines captured since the last init, in the order they were logged, for example "DEBUG
    // Buffered event: created for file: <path>".
    QStringList lines;  // "LEVEL message"
    int notifications = 0;

    // Counts calls of the handler's callback; the expected counts below come out at one per
    // buffered event, not one per entry left in the buffer.
    std::function<void()> notifier()
    {
        return [this] { ++notifications; };
    }

    QString in_watch(const char *relative) const { return in_watch(QString::fromUtf8(relative)); }
    // An empty name stays empty instead of becoming the folder itself, so a move with one side
    // left empty has no path there and stands for the outside of the watch folder.
    QString in_watch(const QString &relative) const { return relative.isEmpty() ? QString() : watch + QLatin1Char('/') + relative; }

    // Names are relative to the watch folder, so event("moved", "a.old", "a.txt") gives
    // <watch>/a.old to <watch>/a.txt; a missing dest stays empty.
    FileSystemEvent event(const QString &type, const QString &src, const QString &dest = QString(), bool folder = false) const
    {
        FileSystemEvent made;
        made.is_directory = folder;
        made.event_type = type.toStdString();
        made.src_path = in_watch(src).toStdString();
        made.dest_path = in_watch(dest).toStdString();
        return made;
    }

    // "type name" pairs with the watch folder left out of the names.
    QStringList contents(const EventHandler &handler) const
    {
        QStringList found;
        // Only the watch prefix is cut, so a path outside the watch folder would show in full and
        // make the comparison fail.
        for (const BufferedEvent &buffered : handler.buffered())
            found << buffered.event_type + QLatin1Char(' ') + QString(buffered.path).remove(watch + QLatin1Char('/'));
        return found;
    }

    // Written to the same INI file the handler reads, under sorting/settle_ms; at 0 a file that is
    // already quiet can be sorted at the first drain.
    static void set_settle_ms(int milliseconds)
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("sorting/settle_ms"), milliseconds);
    }

    int error_lines() const
    {
        // Counts lines logged at ERROR level; the buffer rows expect zero, so even a dropped or
        // vanished entry must not log an error.
        return int(std::count_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith("ERROR"); }));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_dir.isValid());
        // Set before any handler is built, so every test that doesn't set its own settle time
        // works with none.
        set_settle_ms(0);
        watch = base_dir.filePath(QStringLiteral("watch"));
        // Installed once for the whole case; it only appends, and init clears what it gathered.
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            const char *name = DiagnosticLog::level_name(level);
            lines << QString::fromLatin1(name) + QLatin1Char(' ') + message;
        });
    }

    // Removes the observer before the test object, and the list it appends to, goes away.
    void cleanupTestCase() { DiagnosticLog::set_observer({}); }

    void init()
    {
        TestEnvironment::clear_database();
        // Removed and then made again, so files and links from the previous test never reach the
        // next one.
        QDir(watch).removeRecursively();
        QVERIFY(QDir().mkpath(watch));
        lines.clear();
        notifications = 0;
    }

    void buffer_data()
    {
        // Steps: "<type> <name>", "<type> <old>><new>" for moves (either side may be empty),
        // "folder <type> <name>", "file <name>" (made on disk now), "drain".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("left");  // the buffer afterwards, in order
        QTest::addColumn<int>("notified");
        QTest::addColumn<int>("errors");

        // Three notifications leave one entry: the kind is replaced in place, yet each
        // notification is still counted.
        QTest::newRow("last kind wins") << QStringList{"created a.txt", "modified a.txt", "modified a.txt"}
                                        << QStringList{"modified a.txt"} << 3 << 0;
        QTest::newRow("first place kept") << QStringList{"created a.txt", "created b.txt", "modified a.txt"}
                                          << QStringList{"modified a.txt", "created b.txt"} << 3 << 0;
        // a.txt exists on disk, so the drain sorts it and takes it out; reported again, it is
        // appended after b.txt instead of returning to its first place.
        QTest::newRow("reported again after removal goes last")
            << QStringList{"file a.txt", "created a.txt", "drain", "created b.txt", "modified a.txt"}
            << QStringList{"created b.txt", "modified a.txt"} << 3 << 0;
        // Paths below a subfolder are ignored outright: no entry and no notification.
        QTest::newRow("file in a subfolder ignored") << QStringList{"created sub/x.txt", "modified sub/deeper/y.txt"}
                                                     << QStringList() << 0 << 0;
        QTest::newRow("folders ignored") << QStringList{"folder created sub", "folder moved sub>sub2", "folder deleted sub2"}
                                         << QStringList() << 0 << 0;
        QTest::newRow("deletion dropped at the drain")
            << QStringList{"created a.txt", "deleted a.txt", "drain"} << QStringList() << 2 << 0;
        // gone.txt was never written to disk, so the drain finds nothing and drops the entry
        // without an error.
        QTest::newRow("vanished file dropped") << QStringList{"created gone.txt", "drain"} << QStringList() << 1 << 0;
        QTest::newRow("reported again after it was dropped")
            << QStringList{"created gone.txt", "drain", "deleted gone.txt"} << QStringList{"deleted gone.txt"} << 2 << 0;
        QTest::newRow("sorted file leaves the buffer")
            << QStringList{"file a.txt", "created a.txt", "drain"} << QStringList() << 1 << 0;
        // The modified entry for a.old becomes deleted in its place and a.txt is appended as
        // moved: one notification for the modification and two for the move, three in all.
        QTest::newRow("rename within: new path, old one deleted")
            << QStringList{"modified a.old", "moved a.old>a.txt"} << QStringList{"deleted a.old", "moved a.txt"} << 3 << 0;
        QTest::newRow("moved in from outside") << QStringList{"moved >a.txt"} << QStringList{"moved a.txt"} << 1 << 0;
        // An empty destination means the file left the watch folder, so its entry turns into a
        // deletion.
        QTest::newRow("moved out: a deletion") << QStringList{"created a.txt", "moved a.txt>"}
                                               << QStringList{"deleted a.txt"} << 2 << 0;
        QTest::newRow("moved out and drained without error")
            << QStringList{"created a.txt", "moved a.txt>", "drain"} << QStringList() << 2 << 0;
        // The destination lies in a subfolder and is ignored, leaving only the deletion of the
        // source.
        QTest::newRow("moved into a subfolder: a deletion")
            << QStringList{"moved a.txt>sub/a.txt"} << QStringList{"deleted a.txt"} << 1 << 0;
        // The source lies in a subfolder and is ignored, leaving only the destination as a move.
        QTest::newRow("moved up from a subfolder") << QStringList{"moved sub/a.txt>a.txt"} << QStringList{"moved a.txt"}
                                                   << 1 << 0;
        // Notifications for created a.old, deleted a.old and moved a.txt make three; the drain
        // sorts a.txt and drops the deletion, leaving nothing.
        QTest::newRow("renamed file sorted under its new name")
            << QStringList{"created a.old", "file a.txt", "moved a.old>a.txt", "drain"} << QStringList() << 3 << 0;
    }

    void buffer()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        QFETCH(int, notified);
        QFETCH(int, errors);

        EventHandler handler(watch, notifier());
        for (const QString &step : steps) {
            // Steps are split on spaces, so names used in steps can't hold spaces.
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.at(0) == QLatin1String("drain")) {
                handler.check_buffer();
            } else if (words.at(0) == QLatin1String("file")) {
                TestEnvironment::write_file(in_watch(words.at(1)));
            } else {
                const bool folder = words.at(0) == QLatin1String("folder");
                const QString type = words.at(folder ? 1 : 0);
                // "a.old>a.txt" gives both sides and "a.txt" gives one, in which case value(1)
                // returns an empty dest; ">a.txt" gives an empty source.
                const QStringList paths = words.at(folder ? 2 : 1).split(QLatin1Char('>'));
                handler.on_any_event(event(type, paths.at(0), paths.value(1), folder));
            }
        }
        QCOMPARE(contents(handler), left);
        QCOMPARE(notifications, notified);
        QCOMPARE(error_lines(), errors);
    }

    // Compares the full log of one buffer and one drain line by line, so any change of wording or
    // order in the handler breaks it.
    void linesOfBufferAndDrain()
    {
        const QString a = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        // A folder event is expected to log nothing at all, since no line for sub appears below.
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("sub"), QString(), true));
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("sub/x.txt")));
        handler.on_any_event(event(QStringLiteral("deleted"), QStringLiteral("b.txt")));
        handler.on_any_event(event(QStringLiteral("modified"), QStringLiteral("gone.txt")));
        handler.check_buffer();

        const QString b = watch + QStringLiteral("/b.txt");
        const QString gone = watch + QStringLiteral("/gone.txt");
        QCOMPARE(lines, QStringList({
                            QStringLiteral("DEBUG Timer started with interval 1000 ms."),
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
        // Only a.txt is sorted, leaving exactly one record in the store.
        QCOMPARE(Log::all().size(), 1);
        QCOMPARE(Log::all().first().title, QStringLiteral("File Sorted"));
    }

    // The drain timer runs on the thread that made the handler, once that thread serves its events.
    void drainTimerFires()
    {
        const QString a = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        // The QTRY loop serves this thread's events while it waits, which lets the 1000 ms timer
        // fire; 5 s leaves room for several intervals.
        QTRY_VERIFY_WITH_TIMEOUT(handler.buffered().isEmpty(), 5000);
        QVERIFY(lines.contains(QStringLiteral("INFO Attempting to sort file: ") + a));
    }

    // A file is sorted once it has been quiet for the settle time: no notification, and no change
    // of size or time that the drains can see.
    void sortedOnceQuiet()
    {
        // The handler is built while the setting is 300; putting 0 back right away keeps later
        // tests at 0, and the checks below only hold if this handler kept 300.
        set_settle_ms(300);
        EventHandler handler(watch, notifier());
        set_settle_ms(0);
        const QString a = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"), "one");
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        const QString attempt = QStringLiteral("INFO Attempting to sort file: ") + a;

        // The first drain comes too early; after 350 ms the file grows by " two" with no
        // notification, and the next drain must see that and hold the file back.
        handler.check_buffer();
        QTest::qSleep(350);
        QFile file(a);  // a change without a notification
        QVERIFY(file.open(QIODevice::Append));
        file.write(" two");
        file.close();
        handler.check_buffer();
        QVERIFY(!lines.contains(attempt));
        QCOMPARE(contents(handler), QStringList{QStringLiteral("created a.txt")});

        // Another 350 ms with no change passes the 300 ms settle time, so the drain sorts the file
        // exactly once.
        QTest::qSleep(350);
        handler.check_buffer();
        QCOMPARE(lines.count(attempt), 1);
        QCOMPARE(contents(handler), QStringList());
    }

    // Entries that can't or mustn't be sorted are dropped with one line; a file being written
    // stays, reported once however many drains pass, and is sorted once its writer is done.
    void drainHoldsBackWhatIsNotReady()
    {
        // A pipe, a link to nothing and a link to a folder are each expected to be dropped as not
        // regular.
        QVERIFY(::mkfifo(QFile::encodeName(in_watch("pipe")).constData(), 0644) == 0);
        QVERIFY(QFile::link(in_watch("nowhere"), in_watch("dangling.pdf")));
        QVERIFY(QDir().mkpath(in_watch("sub")));
        QVERIFY(QFile::link(in_watch("sub"), in_watch("folder.lnk")));
        // An empty x.pdf next to x.pdf.part counts as the placeholder of a download in progress.
        TestEnvironment::write_file(in_watch("x.pdf"), QByteArray());
        TestEnvironment::write_file(in_watch("x.pdf.part"), "half");
        // Held open and flushed, so busy.txt counts as being written until the writer closes.
        QFile writer(in_watch("busy.txt"));
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("still going");
        writer.flush();

        EventHandler handler(watch, notifier());
        const QStringList names{"pipe", "dangling.pdf", "folder.lnk", "x.pdf", "x.pdf.part", "busy.txt"};
        for (const QString &name : names)
            handler.on_any_event(event(QStringLiteral("created"), name));
        // The .part file is dropped when it is buffered, not at a drain, so it never reaches the
        // lines checked below.
        QVERIFY(lines.contains(QStringLiteral("DEBUG Ignored event for unfinished file: ") + in_watch("x.pdf.part")));
        lines.clear();
        // Three drains, yet expected holds a single busy.txt line, proving the held-back file is
        // reported once.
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
        // Only INFO and ERROR lines are compared, in buffer order, so DEBUG output can change
        // freely.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^(INFO|ERROR) "))), expected);
        QCOMPARE(contents(handler), QStringList{QStringLiteral("created busy.txt")});

        // With the writer closed and the settle time at 0, the next drain sorts busy.txt.
        writer.close();
        handler.check_buffer();
        QVERIFY(lines.contains(QStringLiteral("INFO Attempting to sort file: ") + in_watch("busy.txt")));
        QCOMPARE(contents(handler), QStringList());
    }

    void overflowBuffersEveryFile()
    {
        // Files directly in the folder, a hidden one and one in a subfolder; a link is added next
        // to a.txt.
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral(".hidden"), QStringLiteral("sub/x.txt")})
            TestEnvironment::write_file(in_watch(name));
        QVERIFY(QFile::link(in_watch(QStringLiteral("a.txt")), in_watch(QStringLiteral("link.txt"))));
        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("deleted"), QStringLiteral("old.txt")));
        lines.clear();

        // The earlier deleted entry keeps first place; the hidden file and the link are buffered,
        // sub/x.txt is not.
        handler.on_overflow();

        QCOMPARE(lines.first(), QStringLiteral("ERROR Change notifications for %1 were lost; every file lying in it is "
                                               "buffered again as modified.")
                                    .arg(watch));
        QStringList left = contents(handler);
        QCOMPARE(left.takeFirst(), QStringLiteral("deleted old.txt"));
        // Sorted because the order in which the folder is listed isn't fixed.
        left.sort();
        QCOMPARE(left, QStringList({QStringLiteral("modified .hidden"), QStringLiteral("modified a.txt"),
                                    QStringLiteral("modified link.txt")}));
        // One notification for the deletion plus one for each of the three files buffered by the
        // overflow.
        QCOMPARE(notifications, 4);
    }
};

// No GUI is needed; the event loop this sets up is enough for the drain timer.
QTEST_GUILESS_MAIN(TestEventBuffer)
#include "TestEventBuffer.moc"
