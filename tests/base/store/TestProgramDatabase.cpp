/*
 * Checks the program database layer. It covers the schema as the sqlite3 tool prints it; sorting
 * rules, file types and log entries through their record types; date-time text parsing; and the
 * Connection, Transaction and StagedInsert helpers. Each case begins from a cleared database
 * through init and uses Database::connection() for its own thread. A separate Connection is opened
 * where a second reader or writer must observe what is stored. Several cases start the sqlite3
 * program or extra threads to check locking, checkpoints and concurrent writes, so they need a
 * sqlite3 executable on the path.
 */
#include "TestEnvironment.h"
#include "VerifyThrowsException.h"

#include "core/Locations.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/DateTime.h"
#include "store/FileTypes.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "store/StagedInsert.h"
#include "store/Transaction.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TestProgramDatabase : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    void init() { TestEnvironment::clear_database(); }

    void schemaAsAnotherProgramSeesIt()
    {
        QProcess sqlite;
        // The sqlite3 shell's .schema output is what another program reading the file sees,
        // including column order, defaults and indexes.
        sqlite.start(QStringLiteral("sqlite3"), {Locations::program_database_file(), QStringLiteral(".schema")});
        QVERIFY(sqlite.waitForFinished());
        const QString schema = QString::fromUtf8(sqlite.readAllStandardOutput());
        // Any change to a table, column, default or index alters this exact text, so the string
        // has to change with it.
        QCOMPARE(schema,
                 QStringLiteral(
                     "CREATE TABLE IF NOT EXISTS \"sortingrule\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"keyword\" "
                     "VARCHAR(255) NOT NULL, \"file_type\" VARCHAR(255) NOT NULL, \"destination\" VARCHAR(255) NOT "
                     "NULL, \"enabled\" INTEGER NOT NULL, \"priority\" INTEGER NOT NULL);\n"
                     "CREATE TABLE IF NOT EXISTS \"log\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"timestamp\" DATETIME "
                     "NOT NULL, \"title\" VARCHAR(255) NOT NULL, \"message\" TEXT NOT NULL, \"file_size\" INTEGER NOT "
                     "NULL);\n"
                     "CREATE TABLE IF NOT EXISTS \"filetypes\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"file_type\" "
                     "VARCHAR(255) NOT NULL);\n"
                     "CREATE UNIQUE INDEX \"filetypes_file_type\" ON \"filetypes\" (\"file_type\");\n"
                     "CREATE TABLE IF NOT EXISTS \"movejournal\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"run_id\" "
                     "INTEGER NOT NULL, \"source\" BLOB NOT NULL, \"target\" BLOB NOT NULL, \"size\" INTEGER NOT "
                     "NULL, \"modified\" INTEGER NOT NULL, \"moved_at\" DATETIME NOT NULL, \"undone\" INTEGER NOT "
                     "NULL, \"created_folder\" BLOB NOT NULL, \"action\" INTEGER NOT NULL DEFAULT 0, \"rule_id\" "
                     "INTEGER NOT NULL DEFAULT 0);\n"
                     "CREATE TABLE IF NOT EXISTS \"moveintent\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"kind\" "
                     "INTEGER NOT NULL, \"run_id\" INTEGER NOT NULL, \"journal_id\" INTEGER NOT NULL, \"source\" "
                     "BLOB NOT NULL, \"target\" BLOB NOT NULL, \"created_folder\" BLOB NOT NULL, \"begun_at\" "
                     "DATETIME NOT NULL, \"action\" INTEGER NOT NULL DEFAULT 0, \"rule_id\" INTEGER NOT NULL DEFAULT "
                     "0);\n"
                     "CREATE TABLE IF NOT EXISTS \"watchfolder\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"path\" "
                     "BLOB NOT NULL, \"enabled\" INTEGER NOT NULL DEFAULT 1);\n"
                     "CREATE INDEX \"log_timestamp\" ON \"log\" (\"timestamp\");\n"
                     "CREATE TABLE IF NOT EXISTS \"outcome\" (\"log_id\" INTEGER NOT NULL PRIMARY KEY, \"action\" "
                     "INTEGER NOT NULL, \"result\" INTEGER NOT NULL, \"reason\" INTEGER NOT NULL, \"source\" BLOB "
                     "NOT NULL, \"target\" BLOB NOT NULL, \"destination\" TEXT NOT NULL, \"rule_id\" INTEGER NOT "
                     "NULL, \"error\" TEXT NOT NULL);\n"));
    }

    void ruleDefaultsAndLongKeyword()
    {
        // 300 characters is more than keyword's VARCHAR(255), but SQLite does not enforce declared
        // lengths, so the whole text comes back.
        const QString keyword(300, QLatin1Char('k'));
        const SortingRule created = SortingRule::create(keyword, QStringLiteral("pdf"), QStringLiteral("/d"), 3);
        const SortingRule read = SortingRule::get_by_id(created.id);
        QCOMPARE(read.keyword, keyword);
        QVERIFY(read.enabled);
        QCOMPARE(read.priority, 3);
        // Without the fourth argument priority defaults to 0.
        QCOMPARE(SortingRule::create(QStringLiteral("*"), QStringLiteral("a"), QStringLiteral("/d")).priority, 0);
    }

    void ruleOrderAndLifecycle()
    {
        const SortingRule b = SortingRule::create(QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("/d"), 2);
        const SortingRule a = SortingRule::create(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("/d"), 1);
        SortingRule c = SortingRule::create(QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("/d"), 1);
        const SortingRule negative =
            SortingRule::create(QStringLiteral("n"), QStringLiteral("x"), QStringLiteral("/d"), -1);
        c.enabled = false;
        QVERIFY(c.save());
        QStringList order;
        for (const SortingRule &rule : SortingRule::by_priority())
            order << rule.keyword;
        // by_priority sorts ascending, so -1 comes first; a and c tie at 1, with a first.
        QCOMPARE(order,
                 QStringList({QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
        order.clear();
        // enabled_by_priority keeps the same order but leaves out c, the disabled rule.
        for (const SortingRule &rule : SortingRule::enabled_by_priority())
            order << rule.keyword;
        QCOMPARE(order, QStringList({QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("b")}));

        negative.delete_instance();
        // After deletion get_by_id throws DoesNotExist rather than returning an empty rule.
        QVERIFY_THROWS_EXCEPTION(DoesNotExist, SortingRule::get_by_id(negative.id));
        QVERIFY(!negative.save());  // a vanished row is not changed, and the caller learns it
        // Three rules remain: a, b and c.
        QCOMPARE(SortingRule::all().size(), 3);
        Q_UNUSED(a);
        Q_UNUSED(b);
    }

    void getOrCreate()
    {
        const auto first =
            SortingRule::get_or_create(QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("/d"), true);
        // .second tells whether the call created the row.
        QVERIFY(first.second);
        QCOMPARE(first.first.priority, 0);
        const auto second =
            SortingRule::get_or_create(QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("/d"), true);
        QVERIFY(!second.second);
        QCOMPARE(second.first.id, first.first.id);
        // The enabled flag is part of the match: the same keyword, type and destination with false
        // creates a new rule.
        QVERIFY(
            SortingRule::get_or_create(QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("/d"), false).second);

        QVERIFY(FileTypes::get_or_create(QStringLiteral("pdf")).second);
        QVERIFY(!FileTypes::get_or_create(QStringLiteral("pdf")).second);
        QCOMPARE(FileTypes::all().size(), 1);
    }

    void fileTypesAreUniqueByExactText()
    {
        FileTypes::create(QStringLiteral("pdf"));
        // The unique index on file_type makes a second "pdf" throw DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, FileTypes::create(QStringLiteral("pdf")));
        // The index compares case-sensitively, so "PDF" is a distinct row and "Pdf" is not found.
        FileTypes::create(QStringLiteral("PDF"));
        QCOMPARE(FileTypes::get_by_text(QStringLiteral("PDF")).file_type, QStringLiteral("PDF"));
        QVERIFY_THROWS_EXCEPTION(DoesNotExist, FileTypes::get_by_text(QStringLiteral("Pdf")));
        QCOMPARE(FileTypes::all().size(), 2);
    }

    void dateTimeText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("microsecond");
        QTest::newRow("fraction") << "2024-03-04 10:15:30.123456"
                                  << "2024-03-04 10:15:30.123456" << 123456;
        // A short fraction is padded to six digits: .5 reads as 500000 microseconds.
        QTest::newRow("short fraction") << "2024-03-04 10:15:30.5"
                                        << "2024-03-04 10:15:30.500000" << 500000;
        QTest::newRow("whole second") << "2024-03-04 10:15:30"
                                      << "2024-03-04 10:15:30" << 0;
        // A zero fraction is left out when written, and a date alone gets midnight.
        QTest::newRow("zero fraction") << "2024-03-04 10:15:30.000000"
                                       << "2024-03-04 10:15:30" << 0;
        QTest::newRow("date alone") << "2024-03-04"
                                    << "2024-03-04 00:00:00" << 0;
    }

    void dateTimeText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        QFETCH(int, microsecond);
        const auto parsed = DateTime::parse(stored);
        QVERIFY(parsed);
        QCOMPARE(parsed->microsecond, microsecond);
        QCOMPARE(parsed->text(), written);
        // Parsing the written text again gives an equal value, so text round-trips.
        QCOMPARE(DateTime::parse(parsed->text()).value(), parsed.value());
    }

    void unreadableTimestampsStayText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("words") << "yesterday";
        // Each row is rejected by DateTime::parse: more than six fraction digits, month 13, or a T
        // between date and time.
        QTest::newRow("seven digits") << "2024-03-04 10:15:30.1234567";
        QTest::newRow("bad month") << "2024-13-04 10:15:30";
        QTest::newRow("T separator") << "2024-03-04T10:15:30";
    }

    void unreadableTimestampsStayText()
    {
        QFETCH(QString, stored);
        // Raw SQL puts the text into the table without going through Log::create.
        Database::connection().run(
            QStringLiteral(
                "INSERT INTO \"log\" (\"timestamp\", \"title\", \"message\", \"file_size\") VALUES (?, 't', 'm', 0)"),
            {stored});
        const Log entry = Log::all().first();
        // timestamp() gives nothing for such text, and display_time falls back to the stored
        // string unchanged.
        QVERIFY(!entry.timestamp());
        QCOMPARE(entry.display_time(), stored);
    }

    void logEntriesNewestFirst()
    {
        const Log a = Log::create(QStringLiteral("t"), QStringLiteral("old"), 0,
                                  *DateTime::parse(QStringLiteral("2024-03-04 10:15:30.999999")));
        Log::create(QStringLiteral("t"), QStringLiteral("new"), 7,
                    *DateTime::parse(QStringLiteral("2024-03-05 00:00:00")));
        QCOMPARE(a.file_size, 0);
        const Log same = Log::create(QStringLiteral("t"), QStringLiteral("same, later"), 0,
                                     *DateTime::parse(QStringLiteral("2024-03-04 10:15:30.999999")));
        // With no range and no start entry, Older from offset 0 lists entries newest first, up to
        // 10.
        const QVector<Log::DayEntry> entries = Log::page(Log::Range(), nullptr, Log::Side::Older, 0, 10);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].entry.message, QStringLiteral("new"));
        QCOMPARE(entries[0].entry.file_size, 7);
        // day is the date part of the entry's timestamp.
        QCOMPARE(entries[0].day, QStringLiteral("2024-03-05"));
        // One timestamp: the later written first.
        QCOMPARE(entries[1].entry.message, QStringLiteral("same, later"));
        // display_time drops the fraction: .999999 shows as whole seconds.
        QCOMPARE(entries[2].entry.display_time(), QStringLiteral("2024-03-04 10:15:30"));
        // Read on from an entry, either way, and up to an id.
        QCOMPARE(Log::page(Log::Range(), &same, Log::Side::Older, 0, 10).first().entry.id, a.id);
        QCOMPARE(Log::page(Log::Range(), &same, Log::Side::Newer, 0, 10).first().entry.message, QStringLiteral("new"));
        // Range{same.id - 1} keeps ids up to the "new" entry's id, so only a and "new" are listed,
        // not same.
        QCOMPARE(Log::page(Log::Range{same.id - 1}, nullptr, Log::Side::Older, 0, 10).size(), 2);
        // Offset 1 and limit 1 skip the newest entry and take one, which is same.
        QCOMPARE(Log::page(Log::Range(), nullptr, Log::Side::Older, 1, 1).first().entry.id, same.id);
    }

    // A transaction begun inside another on the same connection joins it: nothing is stored
    // until the outer one commits, and then both parts are.
    void nestedTransactionsCommitTogether()
    {
        // A second connection sees only committed data, so it shows when the rows are really
        // stored.
        Connection other(Database::path(), {});
        const QString count = QStringLiteral("SELECT COUNT(*) FROM \"log\"");
        {
            Transaction outer(Database::connection());
            Log::create(QStringLiteral("t"), QStringLiteral("outer"));
            {
                Transaction inner(Database::connection());
                Log::create(QStringLiteral("t"), QStringLiteral("inner"));
                // The inner commit stores nothing by itself: the other connection still counts 0
                // until the outer commit.
                inner.commit();
            }
            QCOMPARE(other.value(count).toInt(), 0);
            outer.commit();
        }
        QCOMPARE(other.value(count).toInt(), 2);
    }

    // A failure inside an inner transaction undoes the inner part alone, also its rows written
    // before the failure; a caller that catches it goes on, and the outer commit stores the rest.
    // A duplicate is told by SQLite's code, and any other failure is not a duplicate.
    void failureInsideUndoesItsOwnPart()
    {
        FileTypes::create(QStringLiteral("pdf"));
        {
            Transaction outer(Database::connection());
            Log::create(QStringLiteral("t"), QStringLiteral("outer"));
            try {
                Transaction inner(Database::connection());
                FileTypes::create(QStringLiteral("jpg"));
                // The duplicate "pdf" throws before the inner commit, and "jpg", written just
                // before, is undone with it.
                FileTypes::create(QStringLiteral("pdf"));
                inner.commit();
                QFAIL("the duplicate was stored");
            } catch (const DatabaseError &error) {
                QVERIFY(error.duplicate());
            }
            Log::create(QStringLiteral("t"), QStringLiteral("after"));
            outer.commit();
        }
        // 2 log entries (outer and after) and 1 file type (the first pdf): jpg is gone.
        QCOMPARE(Log::all().size(), 2);
        QCOMPARE(FileTypes::all().size(), 1);

        try {
            // The other columns are left NULL and break their NOT NULL constraints, a failure that
            // is not a duplicate.
            Database::connection().run(QStringLiteral("INSERT INTO \"log\" (\"id\") VALUES (NULL)"));
            QFAIL("a row without its columns was stored");
        } catch (const DatabaseError &error) {
            QVERIFY(!error.duplicate());
        }
        // The connection still accepts a new transaction after the failed statement.
        Transaction next(Database::connection());
        Log::create(QStringLiteral("t"), QStringLiteral("next"));
        next.commit();
        QCOMPARE(Log::all().size(), 3);
    }

    // A read that stops before its last row still finishes its statement: no snapshot stays
    // open to hold back a checkpoint that another connection makes.
    void readCannotStayOpen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("row callback throws") << "throw";
        QTest::newRow("first value of many rows") << "value";
    }

    void readCannotStayOpen()
    {
        QFETCH(QString, how);
        for (int i = 0; i < 20; ++i)
            Log::create(QStringLiteral("t"), QString::number(i));
        const QString sql = QStringLiteral("SELECT \"message\" FROM \"log\" ORDER BY \"id\"");
        Connection &connection = Database::connection();
        if (how == QLatin1String("throw")) {
            int rows = 0;
            // The callback throws on the first row, so 19 of the 20 rows are never read.
            const auto stop_after_one = [&rows](const QSqlQuery &) {
                ++rows;
                throw DatabaseError(QStringLiteral("stop"));
            };
            QVERIFY_THROWS_EXCEPTION(DatabaseError, connection.read(sql, {}, stop_after_one));
            QCOMPARE(rows, 1);
        } else {
            // value takes the first column of the first of 20 rows, the message "0".
            QCOMPARE(connection.value(sql).toString(), QStringLiteral("0"));
        }

        // A TRUNCATE checkpoint from a fresh connection only reports busy 0 if the read above
        // released its statement.
        Connection other(Database::path(), {});
        // busy, pages in the log, pages checkpointed: busy is 1 while a reader still uses the log.
        QCOMPARE(other.value(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).toInt(), 0);
    }

    // A row callback may run the same statement again; each read gets all of its rows.
    void readInsideARead()
    {
        for (int i = 0; i < 3; ++i)
            Log::create(QStringLiteral("t"), QString::number(i));
        const QString sql = QStringLiteral("SELECT \"message\" FROM \"log\" ORDER BY \"id\"");
        QStringList outer;
        int inner = 0;
        // Each outer row starts an inner read of all rows: 3 × 3 = 9 inner rows, while the outer
        // read still gets its own three.
        Database::connection().read(sql, {}, [&](const QSqlQuery &row) {
            outer << row.value(0).toString();
            Database::connection().read(sql, {}, [&inner](const QSqlQuery &) { ++inner; });
        });
        QCOMPARE(outer, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(inner, 9);
    }

    // A connection made for one operation is gone with it, also when the file can't be opened.
    void connectionForOneOperation()
    {
        // Qt's named connections before the case; each Connection has to remove its name when
        // destroyed.
        const QStringList names = QSqlDatabase::connectionNames();
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("other.db"));
        {
            Connection connection(file, {});
            connection.run(QStringLiteral("CREATE TABLE \"t\" (\"v\")"));
            // insert returns 1 for the first row of the new table.
            QCOMPARE(connection.insert(QStringLiteral("INSERT INTO \"t\" VALUES (?)"), {42}), 1);
        }
        QCOMPARE(QSqlDatabase::connectionNames(), names);
        {
            Connection connection(file, {});
            QCOMPARE(connection.value(QStringLiteral("SELECT \"v\" FROM \"t\"")).toInt(), 42);
        }

        // "not a database " is 15 bytes, so 100 copies make a 1500-byte file with content that is
        // not a database.
        const QString damaged = TestEnvironment::write_file(folder.filePath(QStringLiteral("damaged.db")),
                                                            QByteArray("not a database ").repeated(100));
        try {
            // The constructor throws SQLite's message, and the connection name it registered must
            // still be removed.
            Connection connection(damaged, {QStringLiteral("PRAGMA journal_mode=WAL")});
            QFAIL("a damaged file was opened");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.text(), QStringLiteral("file is not a database"));
        }
        QCOMPARE(QSqlDatabase::connectionNames(), names);
    }

    // Two threads, each with its own connection, write at once; nothing is lost and the
    // other thread's entries are visible to this thread's next query.
    void concurrentWritersLoseNothing()
    {
        const int per_thread = 300;
        // Each thread gets its own connection, so the writes run in parallel; the threads are
        // deleted only after wait returns.
        auto writer = [per_thread](const QString &who) {
            return QThread::create([=] {
                for (int i = 0; i < per_thread; ++i)
                    Log::create(who, QString::number(i));
            });
        };
        QThread *first = writer(QStringLiteral("first"));
        QThread *second = writer(QStringLiteral("second"));
        first->start();
        second->start();
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));
        delete first;
        delete second;
        // All 2 × 300 = 600 entries arrive.
        QCOMPARE(Log::all().size(), 2 * per_thread);
    }

    // A transaction that reads before it writes, while another program tries to commit in between:
    // begun as a write transaction, it holds the other writer back (which, not waiting, is told
    // the database is locked) instead of failing with "database is locked" when it comes to write.
    void transactionThatReadsFirstWaitsForNoWriter()
    {
        const SortingRule rule = SortingRule::create(QStringLiteral("a"), QStringLiteral("all"), QStringLiteral("/d"));
        const auto other_writes = [] {
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"),
                         {Locations::program_database_file(),
                          QStringLiteral("INSERT INTO log (timestamp, title, message, file_size) VALUES "
                                         "('2026-01-01 00:00:00', 'File Sorted', 'from another program', 0)")});
            // Gives sqlite3's exit code, or -1 when it does not finish normally; a non-zero code
            // means the insert was refused.
            return sqlite.waitForFinished() && sqlite.exitStatus() == QProcess::NormalExit ? sqlite.exitCode() : -1;
        };
        {
            Transaction transaction(Database::connection());
            SortingRule read = SortingRule::get_by_id(rule.id);
            // The transaction has only read so far, yet the other writer is already refused.
            QVERIFY(other_writes() != 0);
            read.delete_instance();
            transaction.commit();
        }
        // After the commit the same insert succeeds, so the earlier refusal came from the open
        // transaction.
        QCOMPARE(other_writes(), 0);
        QCOMPARE(SortingRule::all().size(), 0);
        // Only the second insert reached the log.
        QCOMPARE(Log::all().size(), 1);
    }

    // Records created together arrive in the order added, after those present, all at once.
    void manyCreatedTogether()
    {
        SortingRule::create(QStringLiteral("first"), QStringLiteral("pdf"), QStringLiteral("/d"));
        Log::create(QStringLiteral("first"), QStringLiteral("m"));
        {
            // Rows added to a StagedInsert are written to the table only by store.
            StagedInsert rules = SortingRule::create_many();
            for (int i = 0; i < 3; ++i) {
                SortingRule rule;
                rule.keyword = QStringLiteral("k%1").arg(i);
                rule.file_type = QStringLiteral("all");
                rule.destination = QStringLiteral("/d%1").arg(i);
                rule.enabled = i != 1;
                rule.priority = 10 - i;
                rules.add(rule.insert_values());
            }
            QCOMPARE(SortingRule::all().size(), 1);  // nothing shows before the store
            // store takes a callback returning true; one returning false makes store refuse, as
            // the next case shows.
            QVERIFY(rules.store([] { return true; }));
        }
        {
            StagedInsert entries = Log::create_many();
            for (int i = 0; i < 3; ++i)
                entries.add(Log{0, QStringLiteral("2024-03-04 10:15:3%1").arg(i), QStringLiteral("t%1").arg(i),
                                QStringLiteral("m%1").arg(i), 0}
                                .insert_values());
            QVERIFY(entries.store([] { return true; }));
        }
        QStringList rules;
        for (const SortingRule &r : SortingRule::all())
            rules << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(r.keyword, r.file_type, r.destination)
                         .arg(r.enabled)
                         .arg(r.priority);
        // enabled prints as 1 or 0: k1 is the disabled rule, with priority 10 - 1 = 9.
        QCOMPARE(rules,
                 QStringList({QStringLiteral("first|pdf|/d|1|0"), QStringLiteral("k0|all|/d0|1|10"),
                              QStringLiteral("k1|all|/d1|0|9"), QStringLiteral("k2|all|/d2|1|8")}));
        const QVector<Log> entries = Log::all();
        QCOMPARE(entries.size(), 4);
        // Ids rise in the order the entries were added, after the one entry made before.
        for (int i = 1; i < 4; ++i) {
            QVERIFY(entries[i].id > entries[i - 1].id);
            QCOMPARE(entries[i].title, QStringLiteral("t%1").arg(i - 1));
            QCOMPARE(entries[i].timestamp_text, QStringLiteral("2024-03-04 10:15:3%1").arg(i - 1));
        }
    }

    void manyCreatedTogetherOrNone_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("not stored") << false;
        QTest::newRow("refused at the end") << true;
    }

    void manyCreatedTogetherOrNone()
    {
        QFETCH(bool, stored);
        {
            StagedInsert entries = Log::create_many();
            entries.add(Log{0, QStringLiteral("2024-03-04 10:15:30"), QStringLiteral("t"), QStringLiteral("m"), 0}
                            .insert_values());
            // Without stored, the StagedInsert is dropped before store is called; with it, store
            // is given a callback returning false. Either way no row is kept.
            if (stored)
                QVERIFY(!entries.store([] { return false; }));
        }
        QCOMPARE(Log::count(), 0);
        // The connection goes on as before, outside any transaction.
        Log::create(QStringLiteral("after"), QStringLiteral("m"));
        // A separate connection sees the later entry, so it was committed rather than left inside
        // an open transaction.
        Connection other(Database::path(), {});
        QCOMPARE(other.value(QStringLiteral("SELECT COUNT(*) FROM \"log\"")).toInt(), 1);
    }

    // While the rows come in, another connection writes without waiting (a lock would make its
    // write fail after SQLite's wait); the copy then goes after that write.
    void othersWriteWhileRowsComeIn()
    {
        StagedInsert entries = Log::create_many();
        entries.add(Log{0, QStringLiteral("2024-03-04 10:15:30"), QStringLiteral("staged"), QStringLiteral("m"), 0}
                        .insert_values());
        Connection other(Database::path(), {});
        // The other connection's whole write commits between add and store.
        other.run(QStringLiteral("BEGIN IMMEDIATE"));
        other.insert(QStringLiteral("INSERT INTO \"log\" (\"timestamp\", \"title\", \"message\", \"file_size\") "
                                    "VALUES ('2024-03-04 10:15:31', 'other', 'm', 0)"));
        other.run(QStringLiteral("COMMIT"));
        QVERIFY(entries.store([] { return true; }));
        QStringList titles;
        for (const Log &entry : Log::all())
            titles << entry.title;
        // "other" comes first because the staged row is copied into log only at store, after that
        // commit.
        QCOMPARE(titles, QStringList({QStringLiteral("other"), QStringLiteral("staged")}));
    }

    void concurrentGetOrCreateMakesOneFileType()
    {
        QVector<QThread *> threads;
        // Counts the calls that report a creation, across all four threads.
        QAtomicInt created;
        for (int t = 0; t < 4; ++t)
            threads << QThread::create([&created] {
                for (int i = 0; i < 50; ++i)
                    if (FileTypes::get_or_create(QStringLiteral("type%1").arg(i)).second)
                        created.fetchAndAddRelaxed(1);
            });
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        // Four threads each ask for the same 50 names, yet exactly 50 calls report a creation and
        // 50 rows exist: no name is created twice.
        QCOMPARE(created.loadRelaxed(), 50);
        QCOMPARE(FileTypes::all().size(), 50);
    }
};

QTEST_GUILESS_MAIN(TestProgramDatabase)

#include "TestProgramDatabase.moc"
