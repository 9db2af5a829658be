/*
 * Tests WatchFolder's checks on a folder to watch and the way folders are stored. initTestCase
 * builds real folders, a file and a symbolic link under the test's folder once, and each test
 * clears the database. Test data write "@" for the test's folder, which at() expands before the
 * call. refusal is checked for full paths, existence, duplicates reached through links, ".", ".."
 * or a trailing slash, nesting in either direction, and the kMaxFurther limit. Other tests cover
 * listing order and the enabled flag, the cleaned form a path is kept in, and a name that is not
 * UTF-8.
 */
#include "TestEnvironment.h"

#include "core/FilePath.h"
#include "store/Database.h"
#include "store/WatchFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestWatchFolder : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Set once in initTestCase and used by every test after it.
    QString base;

    // "@" stands for the test's folder.
    QString at(const QString &text) const
    {
        QString path = text;
        // The copy is changed, so the given text stays as it was; every "@" is replaced.
        return path.replace(QLatin1Char('@'), base);
    }

    // Ids 1, 2, ..., all enabled. These folders are never stored; they are only passed to refusal.
    static QVector<WatchFolder> further(const QStringList &paths)
    {
        QVector<WatchFolder> folders;
        for (const QString &path : paths)
            folders.append(WatchFolder{folders.size() + 1, path, true});
        return folders;
    }

private slots:
    void initTestCase()
    {
        base = environment.make_folder(QStringLiteral("folders"));
        // "twofold" exists to show that a shared prefix is not nesting, and "current" is the
        // folder that refusal treats as the current one.
        for (const char *name : {"current", "current/sub", "one", "one/inner", "two", "twofold", "other"})
            QDir().mkpath(base + QLatin1Char('/') + QLatin1String(name));
        // Exactly kMaxFurther folders, enough to reach the limit.
        for (int i = 0; i < WatchFolder::kMaxFurther; ++i)
            QDir().mkpath(base + QStringLiteral("/many/f%1").arg(i));
        TestEnvironment::write_file(base + QStringLiteral("/file.txt"));
        // A symbolic link to "one", so refusal must resolve links to find duplicates and nesting.
        QVERIFY(QFile::link(base + QStringLiteral("/one"), base + QStringLiteral("/link")));
    }

    void init() { TestEnvironment::clear_database(); }

    void refusal_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("expected");

        const QStringList one{QStringLiteral("@/one")};
        // An empty expected text means the folder is accepted.
        QTest::newRow("accepted") << "@/other" << one << "";
        QTest::newRow("accepted beside none") << "@/one" << QStringList() << "";
        // "/twofold" begins with the text "/two" and is no part of it.
        QTest::newRow("name beginning like another") << "@/twofold" << QStringList{QStringLiteral("@/two")} << "";
        QTest::newRow("relative") << "folders/other" << one << "The folder must be given as a full path.";
        QTest::newRow("empty") << "" << one << "The folder must be given as a full path.";
        QTest::newRow("missing") << "@/missing" << one << "\"@/missing\" is not a folder.";
        QTest::newRow("a file") << "@/file.txt" << one << "\"@/file.txt\" is not a folder.";
        QTest::newRow("the current folder") << "@/current" << one << "\"@/current\" is already watched.";
        QTest::newRow("the same further folder") << "@/one" << one << "\"@/one\" is already watched.";
        QTest::newRow("through a link") << "@/link" << one << "\"@/link\" is already watched.";
        QTest::newRow("the link's target")
            << "@/one" << QStringList{QStringLiteral("@/link")} << "\"@/one\" is already watched.";
        QTest::newRow("through /./") << "@/./one" << one << "\"@/./one\" is already watched.";
        QTest::newRow("through ..") << "@/two/../one" << one << "\"@/two/../one\" is already watched.";
        QTest::newRow("trailing slash") << "@/one/" << one << "\"@/one/\" is already watched.";
        QTest::newRow("nested inside") << "@/one/inner" << one
                                       << "\"@/one/inner\" lies inside the watched folder \"@/one\".";
        QTest::newRow("nested through a link")
            << "@/link/inner" << one << "\"@/link/inner\" lies inside the watched folder \"@/one\".";
        QTest::newRow("inside the current folder")
            << "@/current/sub" << one << "\"@/current/sub\" lies inside the watched folder \"@/current\".";
        // The current folder counts as watched beside the further ones, so "@" is refused for
        // containing it.
        QTest::newRow("containing") << "@" << QStringList{QStringLiteral("@/two")}
                                    << "\"@\" contains the watched folder \"@/current\".";
        QTest::newRow("containing a further folder") << "@/one" << QStringList{QStringLiteral("@/one/inner")}
                                                     << "\"@/one\" contains the watched folder \"@/one/inner\".";
        QStringList sixteen;
        for (int i = 0; i < WatchFolder::kMaxFurther; ++i)
            sixteen << QStringLiteral("@/many/f%1").arg(i);
        // With one fewer than kMaxFurther further folders, one more is accepted; with all
        // kMaxFurther, the next row is refused.
        QTest::newRow("the 16th") << "@/other" << QStringList(sixteen.mid(1)) << "";
        QTest::newRow("the 17th") << "@/other" << sixteen << "Pindle watches at most 16 further folders.";
    }

    void refusal()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, others);
        QFETCH(QString, expected);
        QStringList paths;
        for (const QString &other : others)
            paths << at(other);
        // The expected text is expanded too, so messages quote each path as it was given.
        QCOMPARE(WatchFolder::refusal(at(folder), at(QStringLiteral("@/current")), further(paths)), at(expected));
    }

    // A further folder that is gone still holds its place, compared by its name.
    void missingFurtherFolderByItsName()
    {
        const QString gone = at(QStringLiteral("@/gone"));
        QDir().mkpath(gone);
        // "gone2" begins with the text of "gone" yet is not inside it.
        QDir().mkpath(gone + QStringLiteral("2"));
        // "inner" is never created, so the further folder is missing and can only be compared by
        // its name.
        const QVector<WatchFolder> others = further({gone + QStringLiteral("/inner")});
        // The current folder is given empty, so only the further folder can cause a refusal.
        QCOMPARE(WatchFolder::refusal(gone, QString(), others),
                 QStringLiteral("\"%1\" contains the watched folder \"%1/inner\".").arg(gone));
        QCOMPARE(WatchFolder::refusal(gone + QStringLiteral("2"), QString(), others), QString());
    }

    void listOrderAndEnabled()
    {
        WatchFolder first = WatchFolder::create(at(QStringLiteral("@/two")));
        const WatchFolder second = WatchFolder::create(at(QStringLiteral("@/one")));
        const WatchFolder third = WatchFolder::create(at(QStringLiteral("@/other")));
        QVERIFY(first.enabled);
        // Enabled paths come in the order the folders were created.
        QCOMPARE(WatchFolder::enabled_paths(), QStringList({first.path, second.path, third.path}));

        first.set_enabled(false);
        QVERIFY(!first.enabled);
        QCOMPARE(WatchFolder::enabled_paths(), QStringList({second.path, third.path}));
        // all() keeps a disabled folder in its place, with the flag cleared.
        const QVector<WatchFolder> all = WatchFolder::all();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].path, first.path);
        QVERIFY(!all[0].enabled);
        QVERIFY(all[1].enabled);

        second.delete_instance();
        QCOMPARE(WatchFolder::enabled_paths(), QStringList({third.path}));
        // Re-enabled, the first folder returns to the front: the order does not depend on when a
        // folder was enabled.
        first.set_enabled(true);
        QCOMPARE(WatchFolder::enabled_paths(), QStringList({first.path, third.path}));
    }

    // The folder is kept in its plain form, so that the sorting compares a file's folder with it
    // by the text.
    void keptInItsCleanForm_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "@/one"
                               << "@/one";
        QTest::newRow("trailing slash") << "@/one/"
                                        << "@/one";
        QTest::newRow("dot") << "@/./one"
                             << "@/one";
        QTest::newRow("double slash") << "@//one"
                                      << "@/one";
        // The root keeps its only slash rather than becoming empty.
        QTest::newRow("root") << "/"
                              << "/";
    }

    void keptInItsCleanForm()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        QCOMPARE(WatchFolder::create(at(given)).path, at(kept));
        // Read back from the database, not just from the returned value.
        QCOMPARE(WatchFolder::all().first().path, at(kept));
    }

    // A name that is not UTF-8 is stored as its bytes and read back as the same name.
    void nameThatIsNotText()
    {
        // from_native turns the raw bytes into a QString, and is_text confirms the result is not
        // plain text.
        const QString folder = base + QLatin1Char('/') + FilePath::from_native(QByteArray("caf\xe9"));
        QVERIFY(!FilePath::is_text(folder));
        WatchFolder::create(folder);
        QCOMPARE(WatchFolder::all().first().path, folder);
        // The only row, since init cleared the database; the column is read as raw bytes.
        const QByteArray stored =
            Database::connection().value(QStringLiteral("SELECT \"path\" FROM \"watchfolder\"")).toByteArray();
        QCOMPARE(stored, FilePath::to_native(folder));
        // The final bytes are stored exactly as given.
        QVERIFY(stored.endsWith(QByteArray("/caf\xe9")));
    }
};

QTEST_GUILESS_MAIN(TestWatchFolder)
#include "TestWatchFolder.moc"
