/*
 * Checks FilePath's text rules for paths. A file lies directly in a folder and a folder is a root
 * under either Posix or Windows rules. Native bytes go into text and back unchanged, with
 * undecodable bytes shown as U+FFFD. The file also covers absolute paths, extensions, and
 * shortening a name to a byte limit. Each check is a data-driven table fed to one FilePath call.
 */
#include "core/FilePath.h"

#include <QtTest>

using FilePath::Style;
// Style must be a registered metatype, or addColumn and QFETCH cannot carry it.
Q_DECLARE_METATYPE(FilePath::Style)

// The path texts of the sorting, in the forms of both platforms where they differ.
class TestFilePath : public QObject
{
    Q_OBJECT

private slots:
    void liesDirectlyIn_data()
    {
        QTest::addColumn<Style>("style");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("lies_in");

        // Paths are compared as text: case, the form of the separator and a trailing separator on
        // the folder all change the answer.
        QTest::newRow("posix: file in folder") << Style::Posix << "/home/me/Desktop/a.pdf"
                                               << "/home/me/Desktop" << true;
        QTest::newRow("posix: file in subfolder") << Style::Posix << "/home/me/Desktop/sub/a.pdf"
                                                  << "/home/me/Desktop" << false;
        // A folder with a trailing separator matches nothing unless it is a root, for example "/".
        QTest::newRow("posix: trailing separator counts") << Style::Posix << "/home/me/Desktop/a.pdf"
                                                          << "/home/me/Desktop/" << false;
        QTest::newRow("posix: case counts") << Style::Posix << "/home/me/desktop/a.pdf"
                                            << "/home/me/Desktop" << false;
        QTest::newRow("posix: root") << Style::Posix << "/a.pdf"
                                     << "/" << true;
        // Under Posix a backslash is part of a name, so "me\a.pdf" is a file in /home, not in
        // /home/me.
        QTest::newRow("posix: backslash is a name") << Style::Posix << "/home/me\\a.pdf"
                                                    << "/home/me" << false;
        QTest::newRow("windows: file in folder") << Style::Windows << "C:/Users/me/Desktop/a.pdf"
                                                 << "C:/Users/me/Desktop" << true;
        QTest::newRow("windows: backslashes") << Style::Windows << "C:\\Users\\me\\Desktop\\a.pdf"
                                              << "C:\\Users\\me\\Desktop" << true;
        // Windows accepts either separator, but the path and the folder must use the same one.
        QTest::newRow("windows: separators count") << Style::Windows << "C:/Users/me/Desktop/a.pdf"
                                                   << "C:\\Users\\me\\Desktop" << false;
        QTest::newRow("windows: drive root") << Style::Windows << "C:/x.pdf"
                                             << "C:/" << true;
        QTest::newRow("windows: drive root, backslash") << Style::Windows << "D:\\x.pdf"
                                                        << "D:\\" << true;
        QTest::newRow("windows: below the drive root") << Style::Windows << "C:/sub/x.pdf"
                                                       << "C:/" << false;
        QTest::newRow("windows: other drive") << Style::Windows << "D:/x.pdf"
                                              << "C:/" << false;
        // A share root matches with or without its trailing separator.
        QTest::newRow("windows: share root") << Style::Windows << "//srv/share/x.pdf"
                                             << "//srv/share/" << true;
        QTest::newRow("windows: share root, backslashes") << Style::Windows << "\\\\srv\\share\\x.pdf"
                                                          << "\\\\srv\\share\\" << true;
        QTest::newRow("windows: share root without separator") << Style::Windows << "//srv/share/x.pdf"
                                                               << "//srv/share" << true;
        QTest::newRow("windows: below the share") << Style::Windows << "//srv/share/sub/x.pdf"
                                                  << "//srv/share/" << false;
        QTest::newRow("windows: folder with trailing separator") << Style::Windows << "C:/Users/x.pdf"
                                                                 << "C:/Users/" << false;
    }

    void liesDirectlyIn()
    {
        QFETCH(Style, style);
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, lies_in);
        QCOMPARE(FilePath::lies_directly_in(path, folder, style), lies_in);
    }

    void isRoot_data()
    {
        QTest::addColumn<Style>("style");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("root");
        // Under Posix only "/" is a root; a drive text such as "C:/" is an ordinary name.
        QTest::newRow("posix /") << Style::Posix << "/" << true;
        QTest::newRow("posix /home") << Style::Posix << "/home" << false;
        QTest::newRow("posix C:/") << Style::Posix << "C:/" << false;
        // A Windows root is a drive with its separator, or a share with both a server name and a
        // share name.
        QTest::newRow("drive") << Style::Windows << "C:/" << true;
        QTest::newRow("drive without separator") << Style::Windows << "C:" << false;
        QTest::newRow("folder on a drive") << Style::Windows << "C:/x/" << false;
        QTest::newRow("share") << Style::Windows << "//srv/share/" << true;
        QTest::newRow("server only") << Style::Windows << "//srv/" << false;
        QTest::newRow("folder in a share") << Style::Windows << "//srv/share/x/" << false;
        // A share path with an empty server name is not a root.
        QTest::newRow("empty server") << Style::Windows << "///share/" << false;
    }

    void isRoot()
    {
        QFETCH(Style, style);
        QFETCH(QString, folder);
        QFETCH(bool, root);
        QCOMPARE(FilePath::is_root(folder, style), root);
    }

    // Bytes that are not UTF-8 survive the trip into the text and back, and show as U+FFFD.
    void nativeNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("text");  // no byte outside UTF-8
        QTest::newRow("ascii") << QByteArray("/a/report.pdf") << "/a/report.pdf" << true;
        QTest::newRow("utf-8") << QByteArray("/a/caf\xc3\xa9 \xf0\x9f\x93\x84.pdf")
                               << QStringLiteral("/a/caf\u00e9 \U0001F4C4.pdf") << true;
        QTest::newRow("latin-1") << QByteArray("/a/caf\xe9.pdf") << QStringLiteral("/a/caf\uFFFD.pdf") << false;
        QTest::newRow("cut sequence") << QByteArray("/a/x\xc3") << QStringLiteral("/a/x\uFFFD") << false;
        QTest::newRow("overlong slash") << QByteArray("/a/\xc0\xaf") << QStringLiteral("/a/\uFFFD\uFFFD") << false;
        QTest::newRow("encoded surrogate")
            << QByteArray("/a/\xed\xb2\x80") << QStringLiteral("/a/\uFFFD\uFFFD\uFFFD") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")
                                         << false;
    }

    void nativeNames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, text);
        // Each byte that is not valid UTF-8 is held in the text so that to_native can give back
        // the exact bytes.
        const QString path = FilePath::from_native(bytes);
        QCOMPARE(FilePath::to_native(path), bytes);
        // Each such byte shows as one U+FFFD: the two-byte overlong sequence gives two, and the
        // four bytes beyond U+10FFFF give four.
        QCOMPARE(FilePath::shown(path), shown);
        QCOMPARE(FilePath::is_text(path), text);
    }

    void isAbsolute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("absolute");
        // Only a leading slash makes a path absolute. A home shorthand, an empty path and a Qt
        // resource path do not count.
        QTest::newRow("absolute") << "/home/me/Documents" << true;
        QTest::newRow("relative") << "Documents/PDF" << false;
        QTest::newRow("home shorthand") << "~/Documents" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Qt resource") << ":/icons" << false;
    }

    void isAbsolute()
    {
        QFETCH(QString, path);
        QFETCH(bool, absolute);
        QCOMPARE(FilePath::is_absolute(path), absolute);
    }

    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        // The extension is the lower-cased text after the last dot. A name with nothing after the
        // dot, or with only leading dots, has none.
        QTest::newRow("upper case") << "Report.PDF"
                                    << "pdf";
        QTest::newRow("last dot") << "archive.tar.gz"
                                  << "gz";
        QTest::newRow("hidden with extension") << ".config.json"
                                               << "json";
        QTest::newRow("no dot") << "notes"
                                << "";
        QTest::newRow("hidden only") << ".profile"
                                     << "";
        QTest::newRow("dots only before") << "..x"
                                          << "";
        QTest::newRow("trailing dot") << "memo."
                                      << "";
    }

    void extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(FilePath::extension(name), extension);
    }

    // Cut whole characters from the end until the name fits a limit in bytes.
    void shortened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("result");
        QTest::newRow("fits") << "abc" << 3 << "abc";
        // The limit counts UTF-8 bytes. "ab" plus a two-byte character is 4 bytes, so at 3 the
        // whole character goes. "a" plus a four-byte character is 5 bytes, so at 4 only "a" is
        // left.
        QTest::newRow("ascii") << "abcdef" << 4 << "abcd";
        QTest::newRow("two-byte character kept whole") << QStringLiteral("ab\u00e9") << 3 << "ab";
        QTest::newRow("surrogate pair kept whole") << QStringLiteral("a\U0001F4C4") << 4 << "a";
        // An undecodable byte counts as the single native byte it stands for, so three bytes fit a
        // limit of 3.
        QTest::newRow("escaped byte is one byte")
            << FilePath::from_native("ab\xe9") << 3 << FilePath::from_native("ab\xe9");
    }

    void shortened()
    {
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(QString, result);
        QCOMPARE(FilePath::shortened(name, limit), result);
    }
};

QTEST_GUILESS_MAIN(TestFilePath)
#include "TestFilePath.moc"
