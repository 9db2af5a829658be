/*
 * Checks how Locations::desktop_folder() finds the Desktop: from user-dirs.dirs under the home's
 * .config, or under XDG_CONFIG_HOME when that is set. In the expected column "~" is replaced with
 * the test environment's home before comparing.
 */
#include "TestEnvironment.h"

#include "core/Locations.h"

#include <QDir>
#include <QtTest>

// The Desktop folder: the XDG desktop folder that user-dirs.dirs names, else the home's Desktop.
class TestLocations : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    // The last test sets XDG_CONFIG_HOME, so it is cleared before each test to make the other rows
    // read the file under the home.
    void init() { qunsetenv("XDG_CONFIG_HOME"); }

    void desktopFolder_data()
    {
        QTest::addColumn<QByteArray>("user_dirs");  // the file's content; null for no file
        QTest::addColumn<QString>("expected");      // "~" stands for the home
        QTest::newRow("no file") << QByteArray() << "~/Desktop";
        QTest::newRow("localised, quoted $HOME")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n")
            << "~/Schreibtisch";
        QTest::newRow("as xdg-user-dirs writes it, with comments")
            << QByteArray("# This file is written by xdg-user-dirs-update\n"
                          "# XDG_DESKTOP_DIR=\"$HOME/Commented\"\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n")
            << "~/Bureau";
        QTest::newRow("absolute path") << QByteArray("XDG_DESKTOP_DIR=\"/srv/desk top\"\n") << "/srv/desk top";
        QTest::newRow("unquoted, name not ASCII")
            << QByteArray("XDG_DESKTOP_DIR=$HOME/\xd0\xa0\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x87\xd0\xb8\xd0\xb9 "
                          "\xd1\x81\xd1\x82\xd0\xbe\xd0\xbb\n")
            << QString::fromUtf8("~/\xd0\xa0\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x87\xd0\xb8\xd0\xb9 "
                                 "\xd1\x81\xd1\x82\xd0\xbe\xd0\xbb");
        QTest::newRow("no desktop key") << QByteArray("XDG_MUSIC_DIR=\"$HOME/Musik\"\n") << "~/Desktop";
        QTest::newRow("only commented out") << QByteArray("#XDG_DESKTOP_DIR=\"$HOME/Alt\"\n") << "~/Desktop";
        // "$HOME/" gives the home without a trailing separator.
        QTest::newRow("the home itself") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << "~";
        // A value that is neither absolute nor under $HOME is ignored, leaving the fallback.
        QTest::newRow("relative path names nothing") << QByteArray("XDG_DESKTOP_DIR=\"Desk\"\n") << "~/Desktop";
        QTest::newRow("the last assignment counts")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n") << "~/Second";
        QTest::newRow("empty file") << QByteArray("") << "~/Desktop";
    }

    void desktopFolder()
    {
        QFETCH(QByteArray, user_dirs);
        QFETCH(QString, expected);
        const QString file = QDir(environment.home()).filePath(QStringLiteral(".config/user-dirs.dirs"));
        // The file from the previous row is removed, so a row with no file really has none.
        QFile::remove(file);
        // A null array means no file, while an empty one writes an empty file.
        if (!user_dirs.isNull())
            TestEnvironment::write_file(file, user_dirs);
        if (expected.startsWith(QLatin1Char('~')))
            expected = environment.home() + expected.mid(1);
        QCOMPARE(Locations::desktop_folder(), expected);
    }

    // The file lies where XDG_CONFIG_HOME says, when it is set.
    void desktopFolderFromConfigHome()
    {
        QTemporaryDir config;
        TestEnvironment::write_file(QDir(config.path()).filePath(QStringLiteral("user-dirs.dirs")),
                                    "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
        // The home holds a file naming another folder, so only a read of the XDG_CONFIG_HOME file
        // gives the expected answer.
        TestEnvironment::write_file(QDir(environment.home()).filePath(QStringLiteral(".config/user-dirs.dirs")),
                                    "XDG_DESKTOP_DIR=\"$HOME/Wrong\"\n");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        QCOMPARE(Locations::desktop_folder(), environment.home() + QStringLiteral("/Escritorio"));
    }
};

QTEST_GUILESS_MAIN(TestLocations)
#include "TestLocations.moc"
