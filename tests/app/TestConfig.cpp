#include "TestEnvironment.h"

#include "app/Config.h"
#include "app/Locations.h"

#include <QtTest>

// The settings read from pindle.ini.
class TestConfig : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    // The file is UTF-8, as editors write it; quoted values and lists read the same way.
    void settingsFileIsUtf8()
    {
        const QString text = QStringLiteral("[hub]\nhost=h\u00fcb.example\n"
                                            "[links]\nsupport_email=\"s\u00f8ren@example.com\"\n"
                                            "[sorting]\nignore=\u00e9bauche*, \"~\u20ac*\"\n");
        TestEnvironment::write_file(Locations::settings_file(), text.toUtf8());
        QCOMPARE(Config::instance().hub_host(), QStringLiteral("h\u00fcb.example"));
        QCOMPARE(Config::instance().support_email(), QStringLiteral("s\u00f8ren@example.com"));
        QCOMPARE(Config::instance().ignore_patterns(),
                 QStringList({QStringLiteral("\u00e9bauche*"), QStringLiteral("~\u20ac*")}));
    }

};

QTEST_GUILESS_MAIN(TestConfig)

#include "TestConfig.moc"
