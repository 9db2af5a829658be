#include "TestEnvironment.h"

#include "app/DiagnosticLog.h"
#include "sorting/EventHandler.h"
#include "store/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The event buffer as the watcher's notifications fill it and the drain empties it, with
// notifications made by hand and real files behind them.
class TestEventBuffer : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QTemporaryDir base_dir;
    QString watch;
    QStringList lines;  // "LEVEL message"
    int notifications = 0;

    std::function<void()> notifier()
    {
        return [this] { ++notifications; };
    }

    QString in_watch(const QString &relative) const { return relative.isEmpty() ? QString() : watch + QLatin1Char('/') + relative; }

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
        for (const auto &[path, type] : handler.buffered())
            found << type + QLatin1Char(' ') + QString(path).remove(watch + QLatin1Char('/'));
        return found;
    }

    int error_lines() const
    {
        return int(std::count_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith("ERROR"); }));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_dir.isValid());
        watch = base_dir.filePath(QStringLiteral("watch"));
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            const char *name = DiagnosticLog::level_name(level);
            lines << QString::fromLatin1(name) + QLatin1Char(' ') + message;
        });
    }

    void cleanupTestCase() { DiagnosticLog::set_observer({}); }

    void init()
    {
        TestEnvironment::clear_database();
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

        QTest::newRow("last kind wins") << QStringList{"created a.txt", "modified a.txt", "modified a.txt"}
                                        << QStringList{"modified a.txt"} << 3 << 0;
        QTest::newRow("first place kept") << QStringList{"created a.txt", "created b.txt", "modified a.txt"}
                                          << QStringList{"modified a.txt", "created b.txt"} << 3 << 0;
        QTest::newRow("reported again after removal goes last")
            << QStringList{"file a.txt", "created a.txt", "created b.txt", "drain", "modified a.txt"}
            << QStringList{"created b.txt", "modified a.txt"} << 3 << 1;
        QTest::newRow("file in a subfolder ignored") << QStringList{"created sub/x.txt", "modified sub/deeper/y.txt"}
                                                     << QStringList() << 0 << 0;
        QTest::newRow("folders ignored") << QStringList{"folder created sub", "folder moved sub>sub2", "folder deleted sub2"}
                                         << QStringList() << 0 << 0;
        QTest::newRow("deletion dropped at the drain")
            << QStringList{"created a.txt", "deleted a.txt", "drain"} << QStringList() << 2 << 0;
        QTest::newRow("failure kept for the next drain")
            << QStringList{"created gone.txt", "drain", "drain"} << QStringList{"created gone.txt"} << 1 << 2;
        QTest::newRow("kept entry handled with its later type")
            << QStringList{"created gone.txt", "drain", "deleted gone.txt", "drain"} << QStringList() << 2 << 1;
        QTest::newRow("sorted file leaves the buffer")
            << QStringList{"file a.txt", "created a.txt", "drain"} << QStringList() << 1 << 0;
        QTest::newRow("rename within: new path, old one deleted")
            << QStringList{"modified a.tmp", "moved a.tmp>a.txt"} << QStringList{"deleted a.tmp", "moved a.txt"} << 3 << 0;
        QTest::newRow("moved in from outside") << QStringList{"moved >a.txt"} << QStringList{"moved a.txt"} << 1 << 0;
        QTest::newRow("moved out: a deletion") << QStringList{"created a.txt", "moved a.txt>"}
                                               << QStringList{"deleted a.txt"} << 2 << 0;
        QTest::newRow("moved out and drained without error")
            << QStringList{"created a.txt", "moved a.txt>", "drain"} << QStringList() << 2 << 0;
        QTest::newRow("moved into a subfolder: a deletion")
            << QStringList{"moved a.txt>sub/a.txt"} << QStringList{"deleted a.txt"} << 1 << 0;
        QTest::newRow("moved up from a subfolder") << QStringList{"moved sub/a.txt>a.txt"} << QStringList{"moved a.txt"}
                                                   << 1 << 0;
        QTest::newRow("renamed file sorted under its new name")
            << QStringList{"created a.tmp", "file a.txt", "moved a.tmp>a.txt", "drain"} << QStringList() << 3 << 0;
    }

    void buffer()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        QFETCH(int, notified);
        QFETCH(int, errors);

        EventHandler handler(watch, notifier());
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words.at(0) == QLatin1String("drain")) {
                handler.check_buffer();
            } else if (words.at(0) == QLatin1String("file")) {
                TestEnvironment::write_file(in_watch(words.at(1)));
            } else {
                const bool folder = words.at(0) == QLatin1String("folder");
                const QString type = words.at(folder ? 1 : 0);
                const QStringList paths = words.at(folder ? 2 : 1).split(QLatin1Char('>'));
                handler.on_any_event(event(type, paths.at(0), paths.value(1), folder));
            }
        }
        QCOMPARE(contents(handler), left);
        QCOMPARE(notifications, notified);
        QCOMPARE(error_lines(), errors);
    }

    void linesOfBufferAndDrain()
    {
        const QString a = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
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
                            QStringLiteral("DEBUG Found buffered event: modified for file: %1. Processing...").arg(gone),
                            QStringLiteral("DEBUG Processing event: modified for file: ") + gone,
                            QStringLiteral("INFO Attempting to sort file: ") + gone,
                            QStringLiteral("ERROR Error processing event for file %1: Cannot read the size of %1: "
                                           "No such file or directory")
                                .arg(gone),
                        }));
        QCOMPARE(notifications, 3);  // one per buffered event; a file matching no rule raises none
        QCOMPARE(Log::all().size(), 1);
        QCOMPARE(Log::all().first().title, QStringLiteral("File Sorted"));
    }

    // The drain timer runs on the thread that made the handler, once that thread serves its events.
    void drainTimerFires()
    {
        const QString a = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("created"), QStringLiteral("a.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(handler.buffered().isEmpty(), 5000);
        QVERIFY(lines.contains(QStringLiteral("INFO Attempting to sort file: ") + a));
    }

    void overflowBuffersEveryFile()
    {
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral(".hidden"), QStringLiteral("sub/x.txt")})
            TestEnvironment::write_file(in_watch(name));
        QVERIFY(QFile::link(in_watch(QStringLiteral("a.txt")), in_watch(QStringLiteral("link.txt"))));
        EventHandler handler(watch, notifier());
        handler.on_any_event(event(QStringLiteral("deleted"), QStringLiteral("old.txt")));
        lines.clear();

        handler.on_overflow();

        QCOMPARE(lines.first(), QStringLiteral("ERROR Change notifications for %1 were lost; every file lying in it is "
                                               "buffered again as modified.")
                                    .arg(watch));
        QStringList left = contents(handler);
        QCOMPARE(left.takeFirst(), QStringLiteral("deleted old.txt"));
        left.sort();
        QCOMPARE(left, QStringList({QStringLiteral("modified .hidden"), QStringLiteral("modified a.txt"),
                                    QStringLiteral("modified link.txt")}));
        QCOMPARE(notifications, 4);
    }
};

QTEST_GUILESS_MAIN(TestEventBuffer)
#include "TestEventBuffer.moc"
