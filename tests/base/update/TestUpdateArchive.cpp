/*
 * Tests UpdateArchive::unpack on zips built by UpdateArchives::write_zip from a list of entries,
 * where a name ending in "/" is a folder and "name -> target" is a link. Each row unpacks into an
 * "Updates" folder inside a fresh temporary root. It then compares the returned failure text, with
 * {folder} replaced by the real path, and a sorted listing of what was written. A refused archive
 * must leave the folder empty and nothing beside it. That holds whether the entry is refused by
 * its name, its link, its size or its compression ratio, or only while it is written. Separate
 * functions cover the 1 GiB total, a declared size, permissions and a file that is not a zip.
 */
#include "FailureText.h"
#include "UpdateArchives.h"

#include "update/UpdateArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using UpdateArchives::Entry;
// Needed so that QTest::addColumn and QFETCH can carry a list of entries as a row value.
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
        // Hidden and system entries are included so that nothing written escapes the listing.
        // Without FollowSymlinks, the walk does not enter a link to a folder, so such a link is
        // listed once.
        QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QFileInfo info(walk.next());
            const QString name = QDir(folder).relativeFilePath(info.filePath());
            // Links are checked first because isDir follows a link, and a link to a folder would
            // otherwise be listed as a folder.
            if (info.isSymLink())
                found << name + QStringLiteral(" -> ") + info.symLinkTarget();
            else if (info.isDir())
                found << name + QLatin1Char('/');
            else {
                QFile file(info.filePath());
                file.open(QIODevice::ReadOnly);
                found << name + QStringLiteral(": ") + QString::fromUtf8(file.readAll());
            }
        }
        // QDirIterator gives no fixed order, so the listing is sorted to match the rows' expected
        // lists, which are written in sorted order.
        found.sort();
        return found;
    }

private slots:
    void unpack_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("unpacked");  // link targets resolved to absolute paths, {folder} for the folder
        // pindle is the name passed to unpack as the executable, so most rows put it at the top
        // level to pass that check and reach the entry under test.
        const Entry pindle{QStringLiteral("pindle"), "new version"};

        // Link targets are relative in the archive, but symLinkTarget reports them as absolute
        // paths, hence {folder} in the expected lines.
        QTest::newRow("a link to a file beside it and one up into the folder")
            << QList<Entry>{pindle,
                            {QStringLiteral("docs/readme.txt"), "read me"},
                            {QStringLiteral("docs/latest -> readme.txt"), {}},
                            {QStringLiteral("docs/program -> ../pindle"), {}}}
            << QString()
            << QStringList{QStringLiteral("docs/"), QStringLiteral("docs/latest -> {folder}/docs/readme.txt"),
                           QStringLiteral("docs/program -> {folder}/pindle"),
                           QStringLiteral("docs/readme.txt: read me"), QStringLiteral("pindle: new version")};
        // A leading .. and a .. reached after a folder, as in a/../../x, both climb above the
        // folder; the message quotes the entry's name.
        QTest::newRow("../x") << QList<Entry>{pindle, {QStringLiteral("../x"), "out"}}
                              << "The archive entry \"../x\" climbs with \"..\"." << QStringList();
        QTest::newRow("a/../../x") << QList<Entry>{pindle, {QStringLiteral("a/../../x"), "out"}}
                                   << "The archive entry \"a/../../x\" climbs with \"..\"." << QStringList();
        // libarchive itself reads a Windows separator in a zip entry's name as "/".
        QTest::newRow("..\\x") << QList<Entry>{pindle, {QStringLiteral("..\\x"), "out"}}
                               << "The archive entry \"../x\" climbs with \"..\"." << QStringList();
        // A leading / and a drive letter with a colon are refused by name alone, even though the
        // entry is a plain file.
        QTest::newRow("/abs") << QList<Entry>{pindle, {QStringLiteral("/abs"), "out"}}
                              << "The archive entry \"/abs\" is an absolute path." << QStringList();
        QTest::newRow("C:x") << QList<Entry>{pindle, {QStringLiteral("C:x"), "out"}}
                             << "The archive entry \"C:x\" names a drive." << QStringList();
        // For a link, its target is judged: /etc lies outside, and ../../x taken from docs climbs
        // one level above the folder.
        QTest::newRow("a link pointing out by an absolute path")
            << QList<Entry>{pindle, {QStringLiteral("etc -> /etc"), {}}}
            << "The archive entry \"etc\" is a link that points outside the update folder." << QStringList();
        QTest::newRow("a link climbing out")
            << QList<Entry>{pindle, {QStringLiteral("docs/up -> ../../x"), {}}}
            << "The archive entry \"docs/up\" is a link that points outside the update folder." << QStringList();
        // alias is a link to docs, so alias/x would be written through that link; it is refused
        // even though the link stays inside.
        QTest::newRow("an entry behind a link") << QList<Entry>{pindle,
                                                                {QStringLiteral("docs/"), {}},
                                                                {QStringLiteral("alias -> docs"), {}},
                                                                {QStringLiteral("alias/x"), "through the link"}}
                                                << "The archive entry \"alias/x\" lies behind a link." << QStringList();
        // The executable must be a top-level entry with exactly the given name; bin/pindle does
        // not count.
        QTest::newRow("no executable") << QList<Entry>{{QStringLiteral("readme.txt"), "read me"}}
                                       << "The update archive holds no pindle at its top level." << QStringList();
        QTest::newRow("the executable only in a folder")
            << QList<Entry>{{QStringLiteral("bin/pindle"), "new version"}}
            << "The update archive holds no pindle at its top level." << QStringList();
        // A link or a folder at the executable's name is refused, even when its target or its
        // contents are a regular file.
        QTest::newRow("a link in the executable's place")
            << QList<Entry>{{QStringLiteral("real"), "new version"}, {QStringLiteral("pindle -> real"), {}}}
            << "The archive entry \"pindle\" is not a regular file." << QStringList();
        QTest::newRow("a folder in the executable's place")
            << QList<Entry>{{QStringLiteral("pindle/"), {}}, {QStringLiteral("pindle/x"), "x"}}
            << "The archive entry \"pindle/\" is not a regular file." << QStringList();
        // Names must not repeat, and "./" is dropped before they are compared. So a later link
        // cannot replace the executable, and ./notes.txt collides with notes.txt.
        QTest::newRow("the executable, then a link of its name")
            << QList<Entry>{pindle, {QStringLiteral("pindle -> /etc/passwd"), {}}}
            << "The archive entry \"pindle\" is a second entry of the same name." << QStringList();
        QTest::newRow("a file twice, once as ./name")
            << QList<Entry>{pindle, {QStringLiteral("notes.txt"), "one"}, {QStringLiteral("./notes.txt"), "two"}}
            << "The archive entry \"./notes.txt\" is a second entry of the same name." << QStringList();
        // "d/l" leads to the folder itself, so "l/.." from d climbs out of it, whatever its text says.
        QTest::newRow("a link climbing out through an earlier link")
            << QList<Entry>{pindle, {QStringLiteral("d/l -> .."), {}}, {QStringLiteral("d/m -> l/.."), {}}}
            << "The archive entry \"d/m\" is a link that points outside the update folder." << QStringList();
        // The same links in the other order: d/l comes after d/m and still counts, so links are
        // judged against all of the archive's links, not only the earlier ones.
        QTest::newRow("a link climbing out through a later link")
            << QList<Entry>{pindle, {QStringLiteral("d/m -> l/.."), {}}, {QStringLiteral("d/l -> .."), {}}}
            << "The archive entry \"d/m\" is a link that points outside the update folder." << QStringList();
        // a leads through b, and b leads back through a, so resolving never reaches an end; this
        // is reported as pointing outside, on the first of the two.
        QTest::newRow("links in a circle")
            << QList<Entry>{pindle, {QStringLiteral("a -> b/x"), {}}, {QStringLiteral("b -> a/y"), {}}}
            << "The archive entry \"a\" is a link that points outside the update folder." << QStringList();
        // d/l leads to the folder itself, so d/m reaches folder/pindle and stays inside; the
        // listing shows the target as written, through d/l.
        QTest::newRow("a link through a link that stays inside")
            << QList<Entry>{pindle, {QStringLiteral("d/l -> .."), {}}, {QStringLiteral("d/m -> l/pindle"), {}}}
            << QString()
            << QStringList{QStringLiteral("d/"), QStringLiteral("d/l -> {folder}"),
                           QStringLiteral("d/m -> {folder}/d/l/pindle"), QStringLiteral("pindle: new version")};
        // Each link leads through the next twice, which doubles the links to follow with each: no
        // more than a path resolved by the system may follow are followed (40).
        QList<Entry> doubling{pindle};
        // l0 names l1 twice, l1 names l2 twice, and so on. Counting every mention, reaching l5
        // already takes 2+4+8+16+32 = 62 follows, past the 40 allowed, even though l30 at the end
        // points at pindle inside the folder.
        for (int i = 0; i < 30; ++i)
            doubling << Entry{QStringLiteral("l%1 -> l%2/../l%2").arg(i).arg(i + 1), {}};
        doubling << Entry{QStringLiteral("l30 -> pindle"), {}};
        QTest::newRow("links that double the links to follow")
            << doubling << "The archive entry \"l0\" is a link that points outside the update folder." << QStringList();
        // Refused only by the unpacking: what was written before is taken away again.
        QTest::newRow("an entry under a file")
            << QList<Entry>{pindle, {QStringLiteral("docs/a"), "a file"}, {QStringLiteral("docs/a/b"), "under it"}}
            << "Cannot unpack \"docs/a/b\": Could not stat {folder}/docs/a/b" << QStringList();
        // An empty link target passes the checks made before writing and fails only when the link
        // is created; the message carries the full path, so {folder} is filled in.
        QTest::newRow("a link without a target")
            << QList<Entry>{pindle, {QStringLiteral("docs/a"), "a file"}, {QStringLiteral("docs/l -> "), {}}}
            << "Cannot unpack \"docs/l\": Can't create '{folder}/docs/l'" << QStringList();
        // 1 MiB of zeros compresses to far less than a hundredth of its size, so the ratio check
        // refuses it; the next row passes only because it stays under 64 KiB.
        QTest::newRow("a file of zeros 1000 times smaller compressed")
            << QList<Entry>{pindle, {QStringLiteral("zeros"), QByteArray(1 << 20, '\0')}}
            << "The archive entry \"zeros\" unpacks to more than 100 times its compressed size." << QStringList();
        // As much smaller, but not past 64 KiB: it could fill nothing.
        QTest::newRow("a small file of one letter passes")
            << QList<Entry>{pindle, {QStringLiteral("letters"), QByteArray(60000, 'z')}} << QString()
            << QStringList{QStringLiteral("letters: ") + QString(60000, QLatin1Char('z')),
                           QStringLiteral("pindle: new version")};
    }

    void unpack()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, failure);
        QFETCH(QStringList, unpacked);
        // One archive path in the shared scratch folder, overwritten by write_zip for each row.
        const QString archive = scratch.filePath(QStringLiteral("update.zip"));
        // A fresh root for each row, with the target folder one level inside, so anything written
        // beside the folder shows up in the root's listing.
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(QStringLiteral("Updates"));
        QDir().mkpath(folder);
        UpdateArchives::write_zip(archive, entries);

        // replace changes the fetched copy in place and returns it, so the expected text carries
        // the real folder path.
        QCOMPARE(failure_text(UpdateArchive::unpack(archive, folder, QStringLiteral("pindle"))),
                 failure.replace(QStringLiteral("{folder}"), folder));
        for (QString &line : unpacked)
            line.replace(QStringLiteral("{folder}"), folder);
        QCOMPARE(listing(folder), unpacked);
        // On failure the folder must be empty, since unpacked is empty for those rows, and the
        // root must hold nothing but that folder.
        if (!failure.isEmpty())
            QCOMPARE(listing(root.path()),
                     QStringList{QStringLiteral("Updates/")});  // nothing beside the folder either
    }

    // More than 1 GiB unpacked by two entries of 600 MiB, each stored without compression: refused
    // before anything is written.
    void largerThanOneGiB()
    {
        // With a 1 MiB block and a count of 600, each data entry is the 600 MiB described above,
        // stored without compression through the final true.
        const QByteArray block(1 << 20, 'n');
        const QString archive = scratch.filePath(QStringLiteral("large.zip"));
        UpdateArchives::write_zip(archive,
                                  {{QStringLiteral("pindle"), "new version"},
                                   {QStringLiteral("data1"), block, 600},
                                   {QStringLiteral("data2"), block, 600}},
                                  true);
        QTemporaryDir folder;
        // data1 brings the total to 600 MiB, within 1024. data2 raises it to 1200, so the refusal
        // names data2, and because it comes before writing, the folder stays empty.
        QCOMPARE(failure_text(UpdateArchive::unpack(archive, folder.path(), QStringLiteral("pindle"))),
                 QStringLiteral("The archive entry \"data2\" would take more than 1 GiB unpacked."));
        QCOMPARE(listing(folder.path()), QStringList());
        // Stored without compression, this archive takes over 1.2 GB, so it is deleted at once
        // rather than left in the scratch folder.
        QFile::remove(archive);
    }

    // One entry that says it is larger than 1 GiB is refused by what it says.
    void declaredLargerThanOneGiB()
    {
        const QString archive = scratch.filePath(QStringLiteral("declared.zip"));
        // 1025 with the 1 MiB block states 1025 MiB, one MiB past 1 GiB. The entry is refused by
        // that stated size, not by the 1 MiB it holds, and the size message comes before any
        // complaint about its ratio.
        UpdateArchives::write_zip(
            archive,
            {{QStringLiteral("pindle"), "new version"}, {QStringLiteral("zeros"), QByteArray(1 << 20, '\0'), 1025}});
        QTemporaryDir folder;
        QCOMPARE(failure_text(UpdateArchive::unpack(archive, folder.path(), QStringLiteral("pindle"))),
                 QStringLiteral("The archive entry \"zeros\" would take more than 1 GiB unpacked."));
        QCOMPARE(listing(folder.path()), QStringList());
    }

    // Entries keep their permissions: the executable stays executable.
    void permissionsKept()
    {
        const QString archive = scratch.filePath(QStringLiteral("update.zip"));
        QTemporaryDir folder;
        UpdateArchives::write_zip(archive, {{QStringLiteral("pindle"), "new version"}});
        QCOMPARE(failure_text(UpdateArchive::unpack(archive, folder.path(), QStringLiteral("pindle"))), QString());
        // isExecutable checks the unpacked file's execute permission for the current user.
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("pindle"))).isExecutable());
    }

    // Only the failure itself is checked here, not its text, and nothing may be written.
    void damagedArchive()
    {
        const QString archive = scratch.filePath(QStringLiteral("damaged.zip"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a zip archive at all");
        file.close();
        QTemporaryDir folder;
        QVERIFY(!UpdateArchive::unpack(archive, folder.path(), QStringLiteral("pindle")).ok());
        QCOMPARE(listing(folder.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestUpdateArchive)
#include "TestUpdateArchive.moc"
