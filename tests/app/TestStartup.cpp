// Starts the real pindle binary with a fresh suite root and home.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Sandbox
{
    QTemporaryDir root;
    QTemporaryDir home;
    QString program_folder() const { return root.filePath(QStringLiteral("Pindle")); }
    QString file(const QString &name) const { return QDir(program_folder()).filePath(name); }
};

void start(QProcess &process, const Sandbox &sandbox)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OVRIN_ROOT"), sandbox.root.path());
    environment.insert(QStringLiteral("HOME"), sandbox.home.path());
    environment.remove(QStringLiteral("USERPROFILE"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(qgetenv("PINDLE_BINARY")), QStringList());
    QVERIFY2(process.waitForStarted(), "pindle did not start");
}

QString schema_of(const QString &database)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {database, QStringLiteral(".tables")});
    sqlite.waitForFinished();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).simplified();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
}

}  // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesFoldersFilesAndDatabase()
    {
        Sandbox sandbox;
        QProcess pindle;
        start(pindle, sandbox);
        QTRY_COMPARE_WITH_TIMEOUT(schema_of(sandbox.file(QStringLiteral("pindle.db"))),
                                  QStringLiteral("filetypes log sortingrule"), 20000);
        QVERIFY(QFileInfo(sandbox.file(QStringLiteral("Plugins"))).isDir());
        QCOMPARE(read(sandbox.file(QStringLiteral("default_path.txt"))),
                 (sandbox.home.path() + QStringLiteral("/Desktop")).toLocal8Bit());
        QVERIFY(!QFileInfo::exists(sandbox.root.filePath(QStringLiteral("Updates"))));
        stop(pindle);
    }

    void secondStartKeepsStoredData()
    {
        Sandbox sandbox;
        QDir().mkpath(sandbox.program_folder());
        QFile saved(sandbox.file(QStringLiteral("default_path.txt")));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write("/somewhere/else\n");
        saved.close();
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {sandbox.file(QStringLiteral("pindle.db")),
                      QStringLiteral("CREATE TABLE \"sortingrule\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"keyword\" "
                                     "VARCHAR(255) NOT NULL, \"file_type\" VARCHAR(255) NOT NULL, \"destination\" "
                                     "VARCHAR(255) NOT NULL, \"enabled\" INTEGER NOT NULL, \"priority\" INTEGER NOT NULL);"
                                     "INSERT INTO sortingrule VALUES (5, '*', 'pdf', '/d', 1, 3);")});
        QVERIFY(sqlite.waitForFinished());

        QProcess pindle;
        start(pindle, sandbox);
        QTRY_COMPARE_WITH_TIMEOUT(schema_of(sandbox.file(QStringLiteral("pindle.db"))),
                                  QStringLiteral("filetypes log sortingrule"), 20000);
        stop(pindle);
        QCOMPARE(read(sandbox.file(QStringLiteral("default_path.txt"))), QByteArray("/somewhere/else\n"));
        sqlite.start(QStringLiteral("sqlite3"), {sandbox.file(QStringLiteral("pindle.db")), QStringLiteral("SELECT * FROM sortingrule")});
        QVERIFY(sqlite.waitForFinished());
        QCOMPARE(sqlite.readAllStandardOutput(), QByteArray("5|*|pdf|/d|1|3\n"));
    }

    // A step that fails ends start-up at once: what comes after it is never made.
    void failedStepEndsStartup_data()
    {
        QTest::addColumn<QString>("obstacle");  // a regular file put where a folder must go
        QTest::addColumn<bool>("default_path_written");
        QTest::newRow("program folder") << "Pindle" << false;
        QTest::newRow("plug-in folder") << "Pindle/Plugins" << false;
        QTest::newRow("program database") << "Pindle/pindle.db/" << true;
    }

    void failedStepEndsStartup()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, default_path_written);
        Sandbox sandbox;
        if (obstacle.endsWith(QLatin1Char('/')))
            QDir().mkpath(sandbox.root.filePath(obstacle));  // a folder where the database file must go
        else
            TestEnvironment::write_file(sandbox.root.filePath(obstacle));

        QProcess pindle;
        start(pindle, sandbox);
        QVERIFY(pindle.waitForFinished(20000));
        QVERIFY(pindle.exitCode() != 0);
        const QString errors = QString::fromUtf8(pindle.readAllStandardError());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[ERROR\\] \\S"),
                                    QRegularExpression::MultilineOption)
                     .match(errors)
                     .hasMatch(),
                 qPrintable(errors));
        QCOMPARE(QFileInfo(sandbox.file(QStringLiteral("default_path.txt"))).isFile(), default_path_written);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "TestStartup.moc"
