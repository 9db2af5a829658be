/*
 * Checks Path, the byte-exact path type, against one table of native byte strings, and the
 * round-trip test reuses the same rows. Each row gives the expected join with "x.txt", parent,
 * file name, lowercased extension and display text. Further tests check whether a path lies
 * directly in a folder, and that Path works as a set and ordering key where only one byte differs.
 * Every value is built with Path::from_native, so the results are judged on raw bytes and never on
 * the display text.
 */
#include "core/FilePath.h"
#include "core/Path.h"

#include <QSet>
#include <QtTest>

// The path as the sorting carries it, in the platform's bytes, and the few operations on it.
class TestPath : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one native path. The expected results are bytes, except the extension and the
    // shown text, which are QStrings.
    void operations_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("joined");  // with "x.txt"
        QTest::addColumn<QByteArray>("parent");
        QTest::addColumn<QByteArray>("file_name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("shown");

        // The extension comes back lowercased ("PDF" gives "pdf"), while the file name and the
        // shown text keep the original case.
        QTest::newRow("plain") << QByteArray("/home/me/Desktop/Report.PDF")
                               << QByteArray("/home/me/Desktop/Report.PDF/x.txt") << QByteArray("/home/me/Desktop")
                               << QByteArray("Report.PDF") << QStringLiteral("pdf")
                               << QStringLiteral("/home/me/Desktop/Report.PDF");
        // The root is its own parent and has an empty file name and extension, and joining onto it
        // adds no second separator.
        QTest::newRow("root") << QByteArray("/") << QByteArray("/x.txt") << QByteArray("/") << QByteArray() << QString()
                              << QStringLiteral("/");
        QTest::newRow("file in the root") << QByteArray("/a.txt") << QByteArray("/a.txt/x.txt") << QByteArray("/")
                                          << QByteArray("a.txt") << QStringLiteral("txt") << QStringLiteral("/a.txt");
        // A trailing separator leaves the file name empty and drops out of the parent, and join
        // does not double it.
        QTest::newRow("trailing separator")
            << QByteArray("/home/me/") << QByteArray("/home/me/x.txt") << QByteArray("/home/me") << QByteArray()
            << QString() << QStringLiteral("/home/me/");
        // The parent drops the doubled separator and gives "/home", while join and shown keep the
        // bytes as given.
        QTest::newRow("doubled separator")
            << QByteArray("/home//a.txt") << QByteArray("/home//a.txt/x.txt") << QByteArray("/home")
            << QByteArray("a.txt") << QStringLiteral("txt") << QStringLiteral("/home//a.txt");
        // A name without separators has an empty parent, and only the last suffix counts:
        // "a.tar.GZ" gives "gz", not "tar.gz".
        QTest::newRow("a bare name") << QByteArray("a.tar.GZ") << QByteArray("a.tar.GZ/x.txt") << QByteArray()
                                     << QByteArray("a.tar.GZ") << QStringLiteral("gz") << QStringLiteral("a.tar.GZ");
        // Bytes that are not UTF-8 pass through join, parent and file name unchanged; only shown
        // turns each such byte into U+FFFD.
        QTest::newRow("not UTF-8") << QByteArray("/tmp/caf\xe9/r\xe9sum\xe9.TXT")
                                   << QByteArray("/tmp/caf\xe9/r\xe9sum\xe9.TXT/x.txt") << QByteArray("/tmp/caf\xe9")
                                   << QByteArray("r\xe9sum\xe9.TXT") << QStringLiteral("txt")
                                   << QStringLiteral("/tmp/caf\uFFFD/r\uFFFDsum\uFFFD.TXT");
        // A UTF-8 sequence cut off after two of its bytes shows as two replacement characters, one
        // per byte, and the extension after it still reads as "b".
        QTest::newRow("cut-off UTF-8 sequence")
            << QByteArray("/tmp/a\xe2\x82.b") << QByteArray("/tmp/a\xe2\x82.b/x.txt") << QByteArray("/tmp")
            << QByteArray("a\xe2\x82.b") << QStringLiteral("b") << QStringLiteral("/tmp/a\uFFFD\uFFFD.b");
        // An extension that is not UTF-8 is not expected as U+FFFD but as whatever text
        // FilePath::from_native makes of the same byte.
        QTest::newRow("extension not UTF-8")
            << QByteArray("/tmp/a.\xff") << QByteArray("/tmp/a.\xff/x.txt") << QByteArray("/tmp")
            << QByteArray("a.\xff") << FilePath::from_native("\xff") << QStringLiteral("/tmp/a.\uFFFD");
        // A leading dot starts no extension, and neither do dots that only come before the rest of
        // the name, so both rows expect an empty extension.
        QTest::newRow("dot name") << QByteArray("/home/me/.profile") << QByteArray("/home/me/.profile/x.txt")
                                  << QByteArray("/home/me") << QByteArray(".profile") << QString()
                                  << QStringLiteral("/home/me/.profile");
        QTest::newRow("dots only before") << QByteArray("/d/..x") << QByteArray("/d/..x/x.txt") << QByteArray("/d")
                                          << QByteArray("..x") << QString() << QStringLiteral("/d/..x");
        QTest::newRow("no extension") << QByteArray("/d/notes") << QByteArray("/d/notes/x.txt") << QByteArray("/d")
                                      << QByteArray("notes") << QString() << QStringLiteral("/d/notes");
        // The extension is looked for in the file name only, so a dot in a folder name gives none.
        QTest::newRow("dot in the folder only")
            << QByteArray("/d.e/notes") << QByteArray("/d.e/notes/x.txt") << QByteArray("/d.e") << QByteArray("notes")
            << QString() << QStringLiteral("/d.e/notes");
        // The extension expects the single character U+00E9 where the bytes hold E followed by a
        // combining mark, so it is lowercased and composed, while shown keeps "CAFE" and U+0301.
        QTest::newRow("decomposed extension")
            << QByteArray("/d/x.CAFE\xcc\x81") << QByteArray("/d/x.CAFE\xcc\x81/x.txt") << QByteArray("/d")
            << QByteArray("x.CAFE\xcc\x81") << QStringLiteral("caf\u00e9") << QStringLiteral("/d/x.CAFE\u0301");
    }

    void operations()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, joined);
        QFETCH(QByteArray, parent);
        QFETCH(QByteArray, file_name);
        QFETCH(QString, extension);
        QFETCH(QString, shown);

        // from_native must keep the bytes exactly, or every later comparison would be on altered
        // input.
        const Path value = Path::from_native(path);
        QCOMPARE(value.native(), path);
        QCOMPARE(value.join(Path::from_native(QByteArray("x.txt"))).native(), joined);
        QCOMPARE(value.parent().native(), parent);
        QCOMPARE(value.file_name().native(), file_name);
        QCOMPARE(value.extension(), extension);
        QCOMPARE(value.shown(), shown);
    }

    // Every form the path leaves in names the same bytes again.
    void roundTrips_data() { operations_data(); }

    void roundTrips()
    {
        QFETCH(QByteArray, path);
        const Path value = Path::from_native(path);
        // text() must carry non-UTF-8 bytes without loss, because from_text of it has to give back
        // an equal Path; shown() cannot do this, since it replaces such bytes.
        QCOMPARE(Path::from_text(value.text()), value);
        QCOMPARE(value.text(), FilePath::from_native(path));
        // fs().native() is a std::string, and it must hold the very same bytes.
        QCOMPARE(QByteArray::fromStdString(value.fs().native()), path);
        QCOMPARE(Path::from_fs(value.fs()), value);
        // The std::string overload of from_native must agree with the QByteArray one.
        QCOMPARE(Path::from_native(path.toStdString()), value);
    }

    void liesDirectlyIn_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("lies_in");

        QTest::newRow("file in folder") << QByteArray("/home/me/Desktop/a.pdf") << QByteArray("/home/me/Desktop")
                                        << true;
        QTest::newRow("file in subfolder")
            << QByteArray("/home/me/Desktop/sub/a.pdf") << QByteArray("/home/me/Desktop") << false;
        // A folder given with a trailing separator is expected not to match, so the comparison is
        // made on the bytes as given, not on a normalized form.
        QTest::newRow("folder with trailing separator")
            << QByteArray("/home/me/Desktop/a.pdf") << QByteArray("/home/me/Desktop/") << false;
        QTest::newRow("root") << QByteArray("/a.pdf") << QByteArray("/") << true;
        QTest::newRow("folder not UTF-8") << QByteArray("/caf\xe9/a.pdf") << QByteArray("/caf\xe9") << true;
        // Both folders show as the same replacement text yet differ by one byte, so the answer
        // must be false.
        QTest::newRow("other bytes, same text shown")
            << QByteArray("/caf\xe9/a.pdf") << QByteArray("/caf\xe8") << false;
        // A path does not lie in itself.
        QTest::newRow("the folder itself") << QByteArray("/home/me/Desktop") << QByteArray("/home/me/Desktop") << false;
    }

    void liesDirectlyIn()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(bool, lies_in);
        QCOMPARE(Path::from_native(path).lies_directly_in(Path::from_native(folder)), lies_in);
    }

    // Paths that differ in one byte are two keys, even where people see the same text.
    void containers()
    {
        const Path e9 = Path::from_native(QByteArray("/d/caf\xe9"));
        const Path e8 = Path::from_native(QByteArray("/d/caf\xe8"));
        // The two paths are equal once shown, so only their bytes can tell them apart.
        QCOMPARE(e9.shown(), e8.shown());
        // from_text(e9.text()) rebuilds e9 exactly, so the set keeps two entries, not three.
        QSet<Path> paths{e9, e8, Path::from_text(e9.text())};
        QCOMPARE(paths.size(), 2);
        QVERIFY(paths.contains(Path::from_native(QByteArray("/d/caf\xe9"))));
        // Ordering follows the bytes: the last byte of e8 is lower than the last byte of e9.
        QVERIFY(e8 < e9);
        QVERIFY(e8 != e9);
        // A default Path is empty and equals the Path made from an empty QString.
        QVERIFY(Path().is_empty());
        QCOMPARE(Path(), Path::from_text(QString()));
    }
};

// Runs the tests under a QCoreApplication, with no GUI. The .moc include supplies the meta-object
// code for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestPath)
#include "TestPath.moc"
