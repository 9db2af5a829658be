/*
 * Checks how Config reads and writes the settings file at Locations::settings_file(). Each test
 * writes the file's bytes, moves its modification time forward with touch_settings() so the next
 * read sees them, and then reads through Config::instance(). Setters are checked twice: once by
 * reading the value back, and once by the text they leave in the file. Faulty whole numbers are
 * also checked through a DiagnosticLog observer that collects the errors told while the values are
 * read.
 */
#include "TestEnvironment.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Locations.h"

#include <QDateTime>
#include <QFile>
#include <QtTest>

// The settings read from pindle.ini.
class TestConfig : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // QSettings keeps a file it has read while its size and time stay the same, and two rows may
    // write files of one size within one millisecond.
    static void touch_settings()
    {
        // The counter lives across all rows, so the n-th call sets the time to now plus n seconds.
        // Each write therefore gets a later time than the one before, even when two rows run
        // within the same second.
        static int rows_written = 0;
        QFile written(Locations::settings_file());
        // setFileTime works only on an open file, so the file is opened for reading and writing
        // without changing its content.
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(++rows_written),
                                    QFileDevice::FileModificationTime));
    }

private slots:
    // The file is UTF-8, as editors write it; quoted values and lists read the same way.
    void settingsFileIsUtf8()
    {
        // Non-ASCII text appears in a plain value, in a quoted value and in both entries of a
        // list, one of them quoted. toUtf8 then writes it as the bytes an editor would.
        const QString text = QStringLiteral("[hub]\nhost=h\u00fcb.example\n"
                                            "[links]\nsupport_email=\"s\u00f8ren@example.com\"\n"
                                            "[sorting]\nignore=\u00e9bauche*, \"~\u20ac*\"\n");
        TestEnvironment::write_file(Locations::settings_file(), text.toUtf8());
        QCOMPARE(Config::instance().hub_host(), QStringLiteral("h\u00fcb.example"));
        QCOMPARE(Config::instance().support_email(), QStringLiteral("s\u00f8ren@example.com"));
        // The list is expected to be split at the comma, with the space after it and the quotes
        // around the second entry dropped.
        QCOMPARE(Config::instance().ignore_patterns(),
                 QStringList({QStringLiteral("\u00e9bauche*"), QStringLiteral("~\u20ac*")}));
    }

    // What one run leaves for the next reads back as it was written, beside the user's own
    // settings; nothing stored reads as nothing to restore.
    void rememberedState()
    {
        // The user's own keys are written first, so the test can later show that the setters keep
        // them.
        TestEnvironment::write_file(Locations::settings_file(), "[hub]\nhost=h.example\n[notify]\nmoves=false\n");
        touch_settings();
        Config &config = Config::instance();
        // With nothing stored, each value reads as its default: sorting off, no theme and a null
        // frame.
        QVERIFY(!config.continuous_sorting());
        QVERIFY(config.theme().isEmpty());
        QVERIFY(config.window_geometry().isNull());

        // No save call follows the setters, yet the file is read right after them, so each setter
        // is expected to write the file at once.
        config.set_continuous_sorting(true);
        config.set_theme(QStringLiteral("D\u00e4mmerung"));
        config.set_window_geometry(QRect(-20, 30, 900, 650));
        QVERIFY(config.continuous_sorting());
        QCOMPARE(config.theme(), QStringLiteral("D\u00e4mmerung"));
        QCOMPARE(config.window_geometry(), QRect(-20, 30, 900, 650));
        // The hub host and the notify flag written by hand must survive the rewrite.
        QCOMPARE(config.hub_host(), QStringLiteral("h.example"));
        QVERIFY(!config.notify_moves());
        const QByteArray file = TestEnvironment::read_file(Locations::settings_file());
        // The flag is expected under its own [sorting] section as the key continuous.
        QVERIFY2(file.contains("[sorting]\ncontinuous=true\n"), file.constData());
        // These are the UTF-8 bytes of the theme name set above, so the file is written as UTF-8,
        // not escaped.
        QVERIFY2(file.contains("theme=D\xc3\xa4mmerung\n"), file.constData());
        config.set_continuous_sorting(false);
        QVERIFY(!config.continuous_sorting());

        // The times of continuous sorting, to the millisecond in UTC; an invalid one removes its key.
        QVERIFY(!config.continuous_since().isValid());
        QVERIFY(!config.last_end().isValid());
        // The time carries a +02:00 offset and milliseconds, so the stored text shows both the
        // shift to UTC and that milliseconds are kept.
        const QDateTime since =
            QDateTime::fromString(QStringLiteral("2024-05-01T08:00:00.125+02:00"), Qt::ISODateWithMs);
        config.set_continuous_since(since);
        config.set_last_end(since.addSecs(3600));
        QCOMPARE(config.continuous_since(), since);
        QCOMPARE(config.last_end(), since.addSecs(3600));
        const QByteArray times = TestEnvironment::read_file(Locations::settings_file());
        // 08:00:00.125 at +02:00 is stored as 06:00:00.125Z. last_end, one hour later, is stored
        // as 07:00:00.125Z.
        QVERIFY2(times.contains("continuous_since=2024-05-01T06:00:00.125Z\n"), times.constData());
        QVERIFY2(times.contains("last_end=2024-05-01T07:00:00.125Z\n"), times.constData());
        // A default-constructed QDateTime is invalid, so this removes the last_end key from the
        // file.
        config.set_last_end(QDateTime());
        QVERIFY(!config.last_end().isValid());
        QVERIFY(!TestEnvironment::read_file(Locations::settings_file()).contains("last_end"));
        // Removing last_end leaves continuous_since as it was.
        QCOMPARE(config.continuous_since(), since);
    }

    // On unless switched off; a value that is no flag keeps it on.
    void notifyMoves_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("on");
        QTest::newRow("missing") << QByteArray("[hub]\nhost=h\n") << true;
        QTest::newRow("false") << QByteArray("[notify]\nmoves=false\n") << false;
        // The space around '=' and the upper case still read as off.
        QTest::newRow("FALSE") << QByteArray("[notify]\nmoves = FALSE\n") << false;
        QTest::newRow("true") << QByteArray("[notify]\nmoves=true\n") << true;
        // Only a value read as false turns notifications off; an unreadable one keeps the default.
        QTest::newRow("not a flag") << QByteArray("[notify]\nmoves=maybe\n") << true;
    }

    void notifyMoves()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, on);
        TestEnvironment::write_file(Locations::settings_file(), settings);
        touch_settings();
        QCOMPARE(Config::instance().notify_moves(), on);
    }

    // A window frame that is not four whole numbers with a size is none.
    void windowGeometry_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("whole") << QByteArray("[window]\nx=10\ny=-5\nwidth=800\nheight=600\n")
                               << QRect(10, -5, 800, 600);
        QTest::newRow("no height") << QByteArray("[window]\nx=10\ny=5\nwidth=800\n") << QRect();
        // One field that is not a number spoils the whole frame, even though the other three are
        // valid.
        QTest::newRow("not a number") << QByteArray("[window]\nx=a\ny=5\nwidth=800\nheight=600\n") << QRect();
        // All four numbers are whole here, but a width of 0 gives no size, so the frame reads as
        // null.
        QTest::newRow("no size") << QByteArray("[window]\nx=1\ny=5\nwidth=0\nheight=600\n") << QRect();
    }

    void windowGeometry()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QRect, geometry);
        TestEnvironment::write_file(Locations::settings_file(), settings);
        touch_settings();
        QCOMPARE(Config::instance().window_geometry(), geometry);
    }

    // A time that is not a whole number in its range is told once, naming the setting, and the
    // default holds: no time-out of 0 ms (the hub never asked) or of -1 (waiting for ever).
    void wholeNumberSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("told");
        // From the rows: timeout_ms accepts 1 to 600000 with a default of 10000; settle_ms accepts
        // 0 and up with a default of 1000; remote_quiet_s accepts 0 but not 86401, with a default
        // of 60; remote_scan_s rejects 0, with a default of 30.
        QTest::newRow("time-out -1") << "hub/timeout_ms"
                                     << "-1" << 10000 << true;
        QTest::newRow("time-out 0") << "hub/timeout_ms"
                                    << "0" << 10000 << true;
        QTest::newRow("time-out abc") << "hub/timeout_ms"
                                      << "abc" << 10000 << true;
        QTest::newRow("time-out 2.5") << "hub/timeout_ms"
                                      << "2.5" << 10000 << true;
        // This number lies beyond the range of int, so it must be rejected rather than wrapped.
        QTest::newRow("time-out too large") << "hub/timeout_ms"
                                            << "99999999999" << 10000 << true;
        QTest::newRow("time-out over ten minutes") << "hub/timeout_ms"
                                                   << "600001" << 10000 << true;
        QTest::newRow("time-out 1") << "hub/timeout_ms"
                                    << "1" << 1 << false;
        QTest::newRow("time-out ten minutes") << "hub/timeout_ms"
                                              << "600000" << 600000 << false;
        QTest::newRow("settle -1") << "sorting/settle_ms"
                                   << "-1" << 1000 << true;
        QTest::newRow("settle abc") << "sorting/settle_ms"
                                    << "abc" << 1000 << true;
        QTest::newRow("settle 0") << "sorting/settle_ms"
                                  << "0" << 0 << false;
        QTest::newRow("settle 250") << "sorting/settle_ms"
                                    << "250" << 250 << false;
        QTest::newRow("remote quiet empty") << "sorting/remote_quiet_s"
                                            << "" << 60 << true;
        QTest::newRow("remote quiet 0") << "sorting/remote_quiet_s"
                                        << "0" << 0 << false;
        QTest::newRow("remote quiet over a day") << "sorting/remote_quiet_s"
                                                 << "86401" << 60 << true;
        QTest::newRow("remote scan 0") << "sorting/remote_scan_s"
                                       << "0" << 30 << true;
        QTest::newRow("remote scan 5") << "sorting/remote_scan_s"
                                       << "5" << 5 << false;
    }

    void wholeNumberSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(bool, told);
        // For example, "hub/timeout_ms" gives the section "hub" and the name "timeout_ms".
        const QString section = key.section(QLatin1Char('/'), 0, 0);
        const QString name = key.section(QLatin1Char('/'), 1);
        TestEnvironment::write_file(Locations::settings_file(),
                                    QStringLiteral("[%1]\n%2=%3\n").arg(section, name, text).toUtf8());
        touch_settings();
        QStringList errors;
        // The observer keeps only Error messages, so other levels told while reading do not count.
        DiagnosticLog::set_observer([&](DiagnosticLog::Level level, const QString &message) {
            if (level == DiagnosticLog::Level::Error)
                errors << message;
        });
        // Any key that is neither a remote key nor under hub falls through to settle_ms.
        const auto read = [&] {
            const Config &config = Config::instance();
            if (key == QLatin1String("sorting/remote_quiet_s"))
                return config.remote_quiet_s();
            if (key == QLatin1String("sorting/remote_scan_s"))
                return config.remote_scan_s();
            return key.startsWith(QLatin1String("hub")) ? config.timeout_ms() : config.settle_ms();
        };
        // Reading twice shows that a bad value is told once, not on every read: the count below
        // must still be 1.
        const int first = read();
        const int second = read();
        // The observer captures errors by reference, so it is cleared before any QCOMPARE can
        // leave the function early and leave it pointing at a dead list.
        DiagnosticLog::set_observer({});
        QCOMPARE(first, expected);
        QCOMPARE(second, expected);
        QCOMPARE(errors.size(), told ? 1 : 0);
        // The message must start by naming the section, the key and the raw text, for example:
        // Setting [hub] timeout_ms is "abc".
        if (told)
            QVERIFY2(errors.first().startsWith(QStringLiteral("Setting [%1] %2 is \"%3\"").arg(section, name, text)),
                     qPrintable(errors.first()));
    }
};

QTEST_GUILESS_MAIN(TestConfig)

#include "TestConfig.moc"
