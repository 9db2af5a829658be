#include "TestEnvironment.h"
#include "VerifyThrowsException.h"

#include "core/Config.h"
#include "core/Locations.h"
#include "store/Connection.h"
#include "suite/SuiteDatabase.h"
#include "suite/ThemeCatalogue.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The suite database file, its tables and the program info record, with the hub out of reach
// (the theme sync of the start-up step then only reports).
class TestSuiteDatabase : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // "name TYPE" of each column, in order.
    static QStringList columns(const QString &table)
    {
        QStringList found;
        // table_info yields one row per column, with the name in field 1 and the declared type in
        // field 2. A table that does not exist yields no rows, so the list comes back empty, as
        // the Log check relies on.
        SuiteDatabase::open()->read(QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, [&](const QSqlQuery &row) {
            found << row.value(1).toString() + QLatin1Char(' ') + row.value(2).toString();
        });
        return found;
    }

    // Every member named by ProgramInfo::member_names() gets "value of <name>". The first three
    // are then overwritten with the id, the name and the version, so member_names() must have at
    // least three entries.
    static ProgramInfo record(const QVariant &id, const QString &name, const QString &version)
    {
        ProgramInfo made;
        for (const QString &member : ProgramInfo::member_names())
            made.members.append({member, QVariant(QStringLiteral("value of ") + member)});
        made.members[0].second = id;
        made.members[1].second = name;
        made.members[2].second = version;
        return made;
    }

private slots:
    // Runs before each test, so every test starts with no database folder at all.
    void init() { TestEnvironment::remove_tree(Locations::db_dir()); }

    void startUpMakesFolderAndTables()
    {
        // Holds only because init has just removed the folder.
        QVERIFY(!QFileInfo::exists(Locations::db_dir()));
        SuiteDatabase::check_and_initialize_db();
        QVERIFY(QFileInfo(Locations::suite_database_file()).isFile());
        QCOMPARE(columns(QStringLiteral("program_info")),
                 QStringList({QStringLiteral("program_id TEXT"), QStringLiteral("program_name TEXT"),
                              QStringLiteral("version_number TEXT"), QStringLiteral("install_date TEXT"),
                              QStringLiteral("last_update_date TEXT"), QStringLiteral("exe_location TEXT"),
                              QStringLiteral("file_locations TEXT"), QStringLiteral("program_product_page_url TEXT"),
                              QStringLiteral("download_location TEXT"), QStringLiteral("tutorial_url TEXT"),
                              QStringLiteral("about_url TEXT"), QStringLiteral("github_url TEXT")}));
        QCOMPARE(
            columns(QStringLiteral("themes")),
            QStringList({QStringLiteral("ThemeID TEXT"), QStringLiteral("program_id TEXT"), QStringLiteral("Name TEXT"),
                         QStringLiteral("CSSContent TEXT"), QStringLiteral("IsActive INTEGER")}));
        // After check_and_initialize_db the Log table does not exist yet; it appears only through
        // initializeDatabase on the next line.
        QCOMPARE(columns(QStringLiteral("Log")), QStringList());
        SuiteDatabase::initializeDatabase();
        QCOMPARE(columns(QStringLiteral("Log")),
                 QStringList({QStringLiteral("id INTEGER"), QStringLiteral("timestamp DATETIME"),
                              QStringLiteral("title TEXT"), QStringLiteral("message TEXT"),
                              QStringLiteral("file_size INTEGER")}));
    }

    // Another program of the suite made the themes table first, with INTEGER ids: it stays so.
    void tableOfAnotherProgramIsKept()
    {
        // Only the folder is made here, so the CREATE below runs before the start-up step has made
        // any table.
        SuiteDatabase::ensure_db_directory_exists();
        SuiteDatabase::open()->run(
            QStringLiteral("CREATE TABLE themes (ThemeID INTEGER PRIMARY KEY, program_id INTEGER, "
                           "Name TEXT, CSSContent TEXT, IsActive INTEGER, Extra TEXT)"));
        // If start-up dropped or rebuilt the table, the INTEGER types and the Extra column checked
        // next would be gone.
        SuiteDatabase::check_and_initialize_db();
        QCOMPARE(columns(QStringLiteral("themes")),
                 QStringList({QStringLiteral("ThemeID INTEGER"), QStringLiteral("program_id INTEGER"),
                              QStringLiteral("Name TEXT"), QStringLiteral("CSSContent TEXT"),
                              QStringLiteral("IsActive INTEGER"), QStringLiteral("Extra TEXT")}));
    }

    void programInfoStoredAndFound()
    {
        SuiteDatabase::check_and_initialize_db();
        // Finding nothing in an empty table gives an empty optional, not an error.
        QVERIFY(!SuiteDatabase::fetch_program_info(QStringLiteral("OVRIN:Pindle")));
        // The first id is bound as a number and the second as text, so both kinds of value reach
        // the TEXT column.
        SuiteDatabase::store_program_info(record(qint64(7), QStringLiteral("OVRIN:Pindle"), QStringLiteral("1.0")));
        SuiteDatabase::store_program_info(
            record(QStringLiteral("3"), QStringLiteral("OVRIN:Other"), QStringLiteral("2.0")));

        const std::optional<ProgramInfo> found = SuiteDatabase::fetch_program_info(QStringLiteral("OVRIN:Pindle"));
        QVERIFY(found);
        QCOMPARE(found->members.size(), 12);
        QCOMPARE(found->members.at(0).first, QStringLiteral("program_id"));
        // SQLite's TEXT affinity stores the bound integer 7 as the text '7', so it reads back as a
        // string.
        QCOMPARE(found->members.at(0).second, QVariant(QStringLiteral("7")));  // the number 7 as text
        QCOMPARE(found->value(QStringLiteral("version_number"))->toString(), QStringLiteral("1.0"));
        QCOMPARE(found->members.at(11).first, QStringLiteral("github_url"));
        // The lookup is by exact name, so a different letter case finds nothing.
        QVERIFY(!SuiteDatabase::fetch_program_info(QStringLiteral("ovrin:pindle")));
        // A lookup that binds the number still finds the text.
        QCOMPARE(SuiteDatabase::open()->value(
                     QStringLiteral("SELECT program_name FROM program_info WHERE program_id = ?"), {7}),
                 QVariant(QStringLiteral("OVRIN:Pindle")));

        // Same suite id again: replaced, whatever its name.
        SuiteDatabase::store_program_info(record(qint64(7), QStringLiteral("OVRIN:Pindle"), QStringLiteral("1.1")));
        // Reading 1.1 here shows that the second store replaced the record for id 7.
        QCOMPARE(SuiteDatabase::fetch_program_info(QStringLiteral("OVRIN:Pindle"))
                     ->value(QStringLiteral("version_number"))
                     ->toString(),
                 QStringLiteral("1.1"));
    }

    // A table with more columns (made by another program) gives them too, in table order.
    void extraColumnsAreRead()
    {
        SuiteDatabase::check_and_initialize_db();
        // The new column is added after the table exists; the 12-member record still stores, and
        // the fetch below returns the extra column as the 13th member.
        SuiteDatabase::open()->run(QStringLiteral("ALTER TABLE program_info ADD COLUMN licence TEXT"));
        SuiteDatabase::store_program_info(record(qint64(7), QStringLiteral("OVRIN:Pindle"), QStringLiteral("1.0")));
        const std::optional<ProgramInfo> found = SuiteDatabase::fetch_program_info(QStringLiteral("OVRIN:Pindle"));
        QCOMPARE(found->members.size(), 13);
        QCOMPARE(found->members.last().first, QStringLiteral("licence"));
    }

    // Another program of the suite shaped the file so that a statement never ends: it is
    // interrupted once the start-up's time is spent, fails with its error, and the next
    // operation works again.
    void endlessStatementsAreInterrupted_data()
    {
        // Each row gives the statements that reshape the database before the test, then the
        // operation that should run into them.
        QTest::addColumn<QStringList>("shaping");
        QTest::addColumn<int>("operation");  // 0 store the record, 1 read it, 2 read the theme names
        // The recursive CTE has no stop condition, so any query that reads this view runs for
        // ever.
        const QString endless = QStringLiteral(
            "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n");
        // The trigger counts the endless view before each insert, so storing a record never
        // returns.
        QTest::newRow("a trigger on program_info") << QStringList{
            endless,
            QStringLiteral("CREATE TRIGGER forever BEFORE INSERT ON program_info BEGIN SELECT count(*) FROM "
                           "endless; END")} << 0;
        // The replaced view filters on i < 0, which never holds, so reading it scans for ever and
        // yields nothing.
        QTest::newRow("program_info a view") << QStringList{
            endless, QStringLiteral("DROP TABLE program_info"),
            QStringLiteral(
                "CREATE VIEW program_info AS SELECT i AS program_id, 'OVRIN:Pindle' AS program_name FROM "
                "endless WHERE i < 0")} << 1;
        // fetch_theme_names now reads a view built the same way, so it never finishes either.
        QTest::newRow("themes a view") << QStringList{endless, QStringLiteral("DROP TABLE themes"),
                                                      QStringLiteral("CREATE VIEW themes AS SELECT i AS ThemeID, 7 AS "
                                                                     "program_id, 'x' AS Name, '' AS CSSContent, "
                                                                     "1 AS IsActive FROM endless WHERE i < 0")}
                                       << 2;
    }

    void endlessStatementsAreInterrupted()
    {
        QFETCH(QStringList, shaping);
        QFETCH(int, operation);
        SuiteDatabase::check_and_initialize_db();
        for (const QString &statement : shaping)
            SuiteDatabase::open()->run(statement);
        // The hub address is out of reach, and timeout_ms of 300 gives the start-up its time
        // limit; the endless statement has to be cut off once that time is spent.
        TestEnvironment::write_file(Locations::settings_file(), "[hub]\nhost=127.0.0.1:9\ntimeout_ms=300\n");
        // Starts the timed start-up. The attempts below run inside it, and end_start_up closes it.
        SuiteDatabase::begin_start_up();
        for (int attempt = 0; attempt < 2; ++attempt) {  // the second finds the time spent
            try {
                if (operation == 0)
                    SuiteDatabase::store_program_info(
                        record(qint64(7), QStringLiteral("OVRIN:Pindle"), QStringLiteral("1.0")));
                else if (operation == 1)
                    SuiteDatabase::fetch_program_info(QStringLiteral("OVRIN:Pindle"));
                else
                    ThemeCatalogue::fetch_theme_names();
                // Reached only if the operation returned instead of being cut off.
                QFAIL("the statement ended");
            } catch (const DatabaseError &failure) {
                // The thrown DatabaseError must name the interruption. If it fails, its text is
                // printed.
                QVERIFY2(failure.text().contains(QStringLiteral("interrupted")), qPrintable(failure.text()));
            }
        }
        SuiteDatabase::end_start_up();
        // Shows the connection still runs statements once the start-up has ended.
        SuiteDatabase::open()->run(QStringLiteral("CREATE TABLE still_usable (x)"));
        // Writes the settings back without the short time limit.
        TestEnvironment::write_file(Locations::settings_file(), "[hub]\nhost=127.0.0.1:9\n");
    }

    void folderThatCannotBeMade()
    {
        // A plain file put where the folder should be makes the folder impossible to create.
        TestEnvironment::write_file(Locations::db_dir(), "a file where the folder goes");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, SuiteDatabase::check_and_initialize_db());
        try {
            SuiteDatabase::ensure_db_directory_exists();
        } catch (const DatabaseError &failure) {
            // The message carries the full folder path and the reason.
            QCOMPARE(failure.text(),
                     QStringLiteral("Cannot create the folder %1: a file with that name is already there")
                         .arg(Locations::db_dir()));
        }
        // Removes the blocking file so the folder path is free for the next test.
        QFile::remove(Locations::db_dir());
    }
};

// Runs the test slots under a core application without a GUI. The moc include below is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestSuiteDatabase)
#include "TestSuiteDatabase.moc"
