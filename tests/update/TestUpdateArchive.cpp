/*
 * Checks UpdateArchive::unpack against zip archives built with UpdateArchives::write_zip, always
 * asking for the executable "pindle". Each row of unpack_data gives the entries, the message
 * unpack must return (empty for success) and the sorted listing the target folder must then hold.
 * unpack writes the archive into the shared scratch folder, unpacks it into a fresh Updates folder
 * and compares the listing from listing(). For a refused archive both the folder and the root
 * around it must stay empty, so any refusal happens before the first entry is written.
 * permissionsKept and damagedArchive cover file modes and input that is not a zip at all.
 */
#include "UpdateArchives.h"

#include "update/UpdateArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using UpdateArchives::Entry;
// Needed so that QList<Entry> can serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<Entry>)

// Unpacking update archives: what is written, and the entries that refuse the whole archive
// before anything of it is written.
class TestUpdateArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;

    // Everything in the folder, as "name" for files with their content, "name/" and "name -> target".
    static QStringList listing(const QString &folder)
    {
        QStringList found;
        // QDirIterator does not follow links unless asked to, so a link to a folder is listed as a
        // link and its contents are not walked twice.
        QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QFileInfo info(walk.next());
            // Names are relative to the folder, so the expected lines hold no temporary path,
            // apart from the link targets.
            const QString name = QDir(folder).relativeFilePath(info.filePath());
            // Links are tested first because a link to a folder also reports isDir();
            // symLinkTarget() gives an absolute path, which is why expected targets use {folder}.
            if (info.isSymLink())
                found << name + QStringLiteral(" -> ") + info.symLinkTarget();
            else if (info.isDir())
                found << name + QLatin1Char('/');
            else {
                QFile file(info.filePath());
                file.open(QIODevice::ReadOnly);
                // Files appear as "name: content", so one line checks both where a file went and
                // what it holds.
                found << name + QStringLiteral(": ") + QString::fromUtf8(file.readAll());
            }
        }
        // The iteration order is not defined, so the listing is sorted, and the expected lists are
        // written in sorted order.
        found.sort();
        return found;
    }

private slots:
    void unpack_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("unpacked");  // link targets resolved to absolute paths, {folder} for the folder
        // Every row that should succeed carries this regular file at the top level, since unpack
        // refuses an archive without one.
        const Entry pindle{QStringLiteral("pindle"), "new version"};

        // "docs/latest -> readme.txt" resolves inside docs to {folder}/docs/readme.txt, and
        // "../pindle" climbs only from docs back to the folder, so both stay inside. "docs/" is
        // listed even though no folder entry is given.
        QTest::newRow("a link to a file beside it and one up into the folder")
            << QList<Entry>{pindle,
                            {QStringLiteral("docs/readme.txt"), "read me"},
                            {QStringLiteral("docs/latest -> readme.txt"), {}},
                            {QStringLiteral("docs/program -> ../pindle"), {}}}
            << QString()
            << QStringList{"docs/", "docs/latest -> {folder}/docs/readme.txt", "docs/program -> {folder}/pindle",
                           "docs/readme.txt: read me", "pindle: new version"};
        // Any ".." that climbs is refused; in "a/../../x" the path first goes down into a and then
        // ends one level above the folder.
        QTest::newRow("../x") << QList<Entry>{pindle, {QStringLiteral("../x"), "out"}}
                              << "The archive entry \"../x\" climbs with \"..\"." << QStringList();
        QTest::newRow("a/../../x") << QList<Entry>{pindle, {QStringLiteral("a/../../x"), "out"}}
                                   << "The archive entry \"a/../../x\" climbs with \"..\"." << QStringList();
        // libarchive itself reads a Windows separator in a zip entry's name as "/".
        QTest::newRow("..\\x") << QList<Entry>{pindle, {QStringLiteral("..\\x"), "out"}}
                               << "The archive entry \"../x\" climbs with \"..\"." << QStringList();
        QTest::newRow("/abs") << QList<Entry>{pindle, {QStringLiteral("/abs"), "out"}}
                              << "The archive entry \"/abs\" is an absolute path." << QStringList();
        // A drive prefix is refused even without a separator after it.
        QTest::newRow("C:x") << QList<Entry>{pindle, {QStringLiteral("C:x"), "out"}}
                             << "The archive entry \"C:x\" names a drive." << QStringList();
        QTest::newRow("a link pointing out by an absolute path")
            << QList<Entry>{pindle, {QStringLiteral("etc -> /etc"), {}}}
            << "The archive entry \"etc\" is a link that points outside the update folder." << QStringList();
        // Link targets are resolved from the link's own folder: from docs, "../../x" ends one
        // level above the update folder.
        QTest::newRow("a link climbing out")
            << QList<Entry>{pindle, {QStringLiteral("docs/up -> ../../x"), {}}}
            << "The archive entry \"docs/up\" is a link that points outside the update folder." << QStringList();
        // Refused even though alias points inside the folder: writing alias/x would go through the
        // link.
        QTest::newRow("an entry behind a link") << QList<Entry>{pindle,
                                                                {QStringLiteral("docs/"), {}},
                                                                {QStringLiteral("alias -> docs"), {}},
                                                                {QStringLiteral("alias/x"), "through the link"}}
                                                << "The archive entry \"alias/x\" lies behind a link." << QStringList();
        QTest::newRow("no executable") << QList<Entry>{{QStringLiteral("readme.txt"), "read me"}}
                                       << "The update archive holds no pindle at its top level." << QStringList();
        QTest::newRow("the executable only in a folder")
            << QList<Entry>{{QStringLiteral("bin/pindle"), "new version"}}
            << "The update archive holds no pindle at its top level." << QStringList();
        // The executable must be a regular file; a link named pindle does not count, even when its
        // target is a file inside the archive.
        QTest::newRow("a link in the executable's place")
            << QList<Entry>{{QStringLiteral("real"), "new version"}, {QStringLiteral("pindle -> real"), {}}}
            << "The update archive holds no pindle at its top level." << QStringList();
    }

    void unpack()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, failure);
        QFETCH(QStringList, unpacked);
        // Every row overwrites the same archive path in the scratch folder.
        const QString archive = scratch.filePath(QStringLiteral("update.zip"));
        QTemporaryDir root;
        // Unpacking goes into a subfolder of a fresh root, so anything written beside it (such as
        // "../x") shows up in the root's listing.
        const QString folder = QDir(root.path()).filePath(QStringLiteral("Updates"));
        QDir().mkpath(folder);
        UpdateArchives::write_zip(archive, entries);

        // An empty string means the archive was accepted and unpacked.
        QCOMPARE(UpdateArchive::unpack(archive, folder, QStringLiteral("pindle")), failure);
        for (QString &line : unpacked)
            line.replace(QStringLiteral("{folder}"), folder);
        QCOMPARE(listing(folder), unpacked);
        // After a refusal, Updates/ must be the only thing in the root.
        if (!failure.isEmpty())
            QCOMPARE(listing(root.path()), QStringList{"Updates/"});  // nothing beside the folder either
    }

    // Entries keep their permissions: the executable stays executable.
    void permissionsKept()
    {
        const QString archive = scratch.filePath(QStringLiteral("update.zip"));
        QTemporaryDir folder;
        // write_zip gives regular files mode 0755, so the executable bit can only be lost by
        // unpacking.
        UpdateArchives::write_zip(archive, {{QStringLiteral("pindle"), "new version"}});
        QCOMPARE(UpdateArchive::unpack(archive, folder.path(), QStringLiteral("pindle")), QString());
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("pindle"))).isExecutable());
    }

    void damagedArchive()
    {
        const QString archive = scratch.filePath(QStringLiteral("damaged.zip"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Bytes with no zip structure: only a non-empty message is required, not its exact text.
        file.write("not a zip archive at all");
        file.close();
        QTemporaryDir folder;
        QVERIFY(!UpdateArchive::unpack(archive, folder.path(), QStringLiteral("pindle")).isEmpty());
        QCOMPARE(listing(folder.path()), QStringList());
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestUpdateArchive)
#include "TestUpdateArchive.moc"
