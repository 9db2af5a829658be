#include "core/FilePath.h"
#include "core/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Making folders with their parents, and the reason when it fails.
class TestFolders : public QObject
{
    Q_OBJECT

    QTemporaryDir base;

private slots:
    void initTestCase()
    {
        QVERIFY(base.isValid());
        QVERIFY(QDir().mkpath(base.filePath(QStringLiteral("there"))));
        QFile file(base.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void makePath_data()
    {
        QTest::addColumn<QString>("relative");  // below the base; empty for the empty path
        QTest::addColumn<QString>("reason");    // empty when the folder is made
        QTest::newRow("already there") << "there"
                                       << "";
        QTest::newRow("with missing parents") << "new/and/deeper"
                                              << "";
        QTest::newRow("name that is not UTF-8") << FilePath::from_native("caf\xe9/x") << "";
        QTest::newRow("a file at the path") << "file"
                                            << "a file with that name is already there";
        QTest::newRow("below a file") << "file/sub"
                                      << "Not a directory";
        QTest::newRow("empty path") << ""
                                    << "Invalid argument";
    }

    void makePath()
    {
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        const QString folder = relative.isEmpty() ? QString() : base.path() + QLatin1Char('/') + relative;
        const Result<> made = Folders::make_path(folder);
        QCOMPARE(made.ok(), reason.isEmpty());
        if (!made.ok())
            QCOMPARE(made.error().text(), reason);
        if (reason.isEmpty())
            QVERIFY(::access(FilePath::to_native(folder).constData(), F_OK) == 0);
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "TestFolders.moc"
