/*
 * Checks Folders against a temporary base that holds a folder named "there" and an empty file
 * named "file". make_path must create missing parents, or else fail with a reason text. list must
 * hand each entry to a callback that can stop it early. outermost_missing must find the first
 * folder that making a path would create. Names that are not UTF-8 are covered by each of the
 * three.
 */
#include "core/FilePath.h"
#include "core/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <unistd.h>

// Making folders with their parents, and the reason when it fails; listing a folder; the folders
// that making one would create.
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
        // Only the file's existence matters; it is closed when it leaves scope.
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
        // When a file is already at the path, the reason is the function's own text; the other
        // failures carry the system's error text.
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
        // An empty relative name gives a null path, not the base folder itself.
        const QString folder = relative.isEmpty() ? QString() : base.path() + QLatin1Char('/') + relative;
        const Result<> made = Folders::make_path(folder);
        QCOMPARE(made.ok(), reason.isEmpty());
        if (!made.ok())
            QCOMPARE(made.error().text(), reason);
        if (reason.isEmpty())
            QVERIFY(::access(FilePath::to_native(folder).constData(), F_OK) == 0);
    }

    // Every kind of entry, each told by the listing's own types, a name that is not UTF-8 included.
    void list()
    {
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Path root = Path::from_text(folder.path());
        const auto make_file = [&root](const QByteArray &name) {
            std::ofstream file(root.join(Path::from_native(name)).fs());
            QVERIFY(file.good());
        };
        make_file(QByteArray("plain.txt"));
        make_file(QByteArray("caf\xe9.txt"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("sub"))));
        // Links are made to a file, to a folder and to a name that does not exist.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("plain.txt")), folder.filePath(QStringLiteral("to_file"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("sub")), folder.filePath(QStringLiteral("to_folder"))));
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("nothing")), folder.filePath(QStringLiteral("dangling"))));

        QMap<QByteArray, QString> kinds;  // name -> "file", "folder" or "other"
        QVERIFY(Folders::list(root, [&](const Folders::Entry &entry) {
                    const QByteArray name = entry.name.native();
                    // Each entry's path must equal the listed folder joined with its name, or the
                    // row is marked as a wrong path.
                    if (entry.path != root.join(entry.name))
                        kinds.insert(name, QStringLiteral("wrong path"));
                    else
                        kinds.insert(name,
                                     entry.is_file         ? QStringLiteral("file")
                                         : entry.is_folder ? QStringLiteral("folder")
                                                           : QStringLiteral("other"));
                    return true;
                }).ok());
        // A link to a file counts as a file, but a link to a folder, like a dangling link, counts
        // as neither.
        const QMap<QByteArray, QString> expected{
            {QByteArray("plain.txt"), QStringLiteral("file")},  {QByteArray("caf\xe9.txt"), QStringLiteral("file")},
            {QByteArray("sub"), QStringLiteral("folder")},      {QByteArray("to_file"), QStringLiteral("file")},
            {QByteArray("to_folder"), QStringLiteral("other")}, {QByteArray("dangling"), QStringLiteral("other")},
        };
        QCOMPARE(kinds, expected);

        int visited = 0;
        // Returning false stops the listing after the first entry, and that still counts as
        // success.
        QVERIFY(Folders::list(root, [&visited](const Folders::Entry &) {
                    ++visited;
                    return false;
                }).ok());
        QCOMPARE(visited, 1);
    }

    void listFails()
    {
        bool visited = false;
        const Result<> listed = Folders::list(Path::from_text(base.filePath(QStringLiteral("missing"))),
                                              [&visited](const Folders::Entry &) {
                                                  visited = true;
                                                  return true;
                                              });
        QVERIFY(!listed.ok());
        // When the folder cannot be opened, the callback is never called.
        QVERIFY(!visited);
        QCOMPARE(listed.error().text(), QStringLiteral("No such file or directory"));
    }

    void outermostMissing_data()
    {
        QTest::addColumn<QString>("relative");  // below the base
        QTest::addColumn<QString>("outermost");
        // The result is the outermost part of the path that is not there. A path that is already
        // there returns itself, and a path below a file returns the name just under that file.
        QTest::newRow("parent there") << "there/new"
                                      << "there/new";
        QTest::newRow("several missing") << "there/a/b/c"
                                         << "there/a";
        QTest::newRow("the folder itself there") << "there"
                                                 << "there";
        QTest::newRow("below a file") << "file/a/b"
                                      << "file/a";
        QTest::newRow("missing, not UTF-8") << FilePath::from_native("na\xefve/a") << FilePath::from_native("na\xefve");
    }

    void outermostMissing()
    {
        QFETCH(QString, relative);
        QFETCH(QString, outermost);
        const QString prefix = base.path() + QLatin1Char('/');
        QCOMPARE(Folders::outermost_missing(Path::from_text(prefix + relative)), Path::from_text(prefix + outermost));
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "TestFolders.moc"
