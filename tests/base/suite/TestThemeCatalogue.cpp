/*
 * Tests how ThemeCatalogue copies a program's themes from a local test hub (DevHub) into the
 * themes table, and how it reads names and style sheets back. init resets the hub's set answers
 * and builds a themes table with TEXT ids holding two themes of program 7 and one of program 3.
 * Each sync() opens a new HubSession and runs fetch_and_store_themes for program 7. The lines it
 * prints are collected through DiagnosticLog's print observer, and the table is then compared row
 * by row. Failed answers must leave the table exactly as it was, while a successful one replaces
 * the program's themes.
 */
#include "DevHub.h"
#include "TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "store/Connection.h"
#include "suite/HubSession.h"
#include "suite/SuiteDatabase.h"
#include "suite/ThemeCatalogue.h"

#include <QtTest>
#include <optional>

// The theme catalogue brought from the development hub into the suite database.
class TestThemeCatalogue : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // The local hub whose answer to each request the tests set before syncing.
    DevHub hub;
    std::optional<HubSession> session;  // the start-up that calls the hub
    // Filled by the print observer set in initTestCase and cleared at the start of each sync.
    QStringList printed;

    // "id program name active" of every stored theme, by id text.
    static QStringList stored()
    {
        // Casting the id to text lets INTEGER and TEXT ids sort the same way. A row reads "701 7
        // Dark 1 QWidget {}": the id, the program, the name, the active flag, then the CSS
        // content.
        QStringList rows;
        SuiteDatabase::open()->read(
            QStringLiteral(
                "SELECT ThemeID, program_id, Name, IsActive, CSSContent FROM themes ORDER BY CAST(ThemeID AS TEXT)"),
            {}, [&](const QSqlQuery &row) {
                rows << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                 row.value(3).toString(), row.value(4).toString());
            });
        return rows;
    }

    // The id is pasted in unquoted, so "701" becomes a JSON number and "\"701\"" a JSON string.
    // For example, theme("702", "Light") gives {"ThemeID": 702, "Name": "Light", "CSSContent":
    // "QWidget {}", "IsActive": 1}.
    static QByteArray theme(const char *id, const char *name, int active = 1)
    {
        return QByteArray("{\"ThemeID\": ") + id + ", \"Name\": \"" + name + "\", \"CSSContent\": \"QWidget {}\", "
            + "\"IsActive\": " + QByteArray::number(active) + "}";
    }

    void sync()
    {
        printed.clear();
        // emplace destroys any earlier session and builds a fresh one, so each sync runs in a new
        // start-up.
        session.emplace();
        // 7 is the program whose themes are fetched; the row of program 3 should only change when
        // the hub claims its id.
        ThemeCatalogue::fetch_and_store_themes(7);
    }

private slots:
    void initTestCase()
    {
        // Every test needs the local hub listening.
        QVERIFY(hub.started());
        // Collects every printed line, so a test can check that exactly one status line came out.
        DiagnosticLog::set_print_observer([this](const QString &line) { printed << line; });
    }

    // Clears the observer so it never calls into this object after the tests end.
    void cleanupTestCase() { DiagnosticLog::set_print_observer({}); }

    void init()
    {
        // Clears the answers and behaviour set by the previous test.
        hub.reset();
        TestEnvironment::remove_tree(Locations::db_dir());
        SuiteDatabase::ensure_db_directory_exists();
        SuiteDatabase::open()->run(
            QStringLiteral("CREATE TABLE themes (ThemeID TEXT PRIMARY KEY, program_id TEXT, Name TEXT, "
                           "CSSContent TEXT, IsActive INTEGER)"));
        // The numbers are stored as text through the TEXT affinity of the id and program columns,
        // so stored() reads them back as "701", "7" and so on.
        SuiteDatabase::open()->run(QStringLiteral("INSERT INTO themes VALUES (301, 3, 'Theirs', 'x', 1), "
                                                  "(701, 7, 'Dark', 'x', 1), (702, 7, 'Light', 'x', 1)"));
    }

    // Each row: the hub's answer to "fetchThemes", the line printed, the stored themes afterwards.
    void mirror_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("rows");
        const QString success = QStringLiteral("Themes fetched, stored, and updated successfully for program_id 7.");
        const QStringList before{QStringLiteral("301 3 Theirs 1 x"), QStringLiteral("701 7 Dark 1 x"),
                                 QStringLiteral("702 7 Light 1 x")};
        const QByteArray dark = theme("701", "Dark");
        const QByteArray light = theme("702", "Light");

        // The CSS changes from x to QWidget {}, which shows the rows were rewritten even though
        // the ids and names are unchanged.
        QTest::newRow("unchanged, ids as numbers")
            << 200 << "[" + dark + ", " + light + "]" << success
            << QStringList{QStringLiteral("301 3 Theirs 1 x"), QStringLiteral("701 7 Dark 1 QWidget {}"),
                           QStringLiteral("702 7 Light 1 QWidget {}")};
        // An id sent as JSON text is handled the same as one sent as a number.
        QTest::newRow("ids as text") << 200 << "[" + theme("\"701\"", "Dark") + "]" << success
                                     << QStringList{QStringLiteral("301 3 Theirs 1 x"),
                                                    QStringLiteral("701 7 Dark 1 QWidget {}")};
        // 701 is deleted because the hub no longer lists it for program 7; program 3's row stays.
        QTest::newRow("one dropped") << 200 << "[" + light + "]" << success
                                     << QStringList{QStringLiteral("301 3 Theirs 1 x"),
                                                    QStringLiteral("702 7 Light 1 QWidget {}")};
        // An empty list deletes every theme of program 7 and leaves program 3's row.
        QTest::newRow("empty list") << 200 << QByteArray("[]") << success
                                    << QStringList{QStringLiteral("301 3 Theirs 1 x")};
        // The hub's theme 301 takes over the row of program 3 with program 7 and the new name, and
        // 701 and 702 go.
        QTest::newRow("an id of another program") << 200 << "[" + theme("301", "Mine now") + "]" << success
                                                  << QStringList{QStringLiteral("301 7 Mine now 1 QWidget {}")};
        // One bad element rejects the whole answer: even 703, which comes before it, is not
        // stored. Elements are counted from 1.
        QTest::newRow("malformed element in the middle")
            << 200
            << "[" + theme("703", "New") + ", {\"ThemeID\": 704, \"Name\": \"No sheet\", \"IsActive\": 1}, " + light
                + "]"
            << "Failed to fetch or store themes. Error: theme 2 of the answer lacks \"CSSContent\"" << before;
        QTest::newRow("element that is no object")
            << 200 << "[" + dark + ", 5]"
            << "Failed to fetch or store themes. Error: theme 2 of the answer is not "
               "an object"
            << before;
        // An object counts only when it has an "error" member, so this one is reported as neither
        // form.
        QTest::newRow("neither list nor error")
            << 200 << QByteArray("{\"themes\": []}")
            << "Failed to fetch or store themes. Error: the answer is neither a list "
               "of themes nor an error"
            << before;
        // An error answer gets its own message, without the "Failed to fetch" wording.
        QTest::newRow("error object") << 200 << QByteArray("{\"error\": \"No themes for you\"}")
                                      << "Error in themes response: No themes for you" << before;
        // A status other than 200 prints the code and the body, and the table is left alone.
        QTest::newRow("status") << 503 << QByteArray("down for repairs")
                                << "Failed to fetch themes. Status code: 503, Response: down for repairs" << before;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << "Failed to fetch or store themes. Error: illegal value" << before;
    }

    void mirror()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, line);
        QFETCH(QStringList, rows);
        hub.answer(QStringLiteral("fetchThemes"), status, answer);
        sync();
        // Exactly one line is printed per sync, whatever the outcome.
        QCOMPARE(printed, QStringList{line});
        QCOMPARE(stored(), rows);
    }

    void hubOutOfReach()
    {
        // Sets a 1000 ms time limit, and the silent hub below makes the fetch run into it.
        hub.write_settings(QString::fromLatin1(DevHub::kApiKey), QString(), 1000);
        hub.stay_silent(QStringLiteral("fetchThemes"));
        const QStringList before = stored();
        sync();
        QCOMPARE(printed,
                 QStringList{QStringLiteral("Failed to fetch or store themes. Error: The hub did not answer within "
                                            "1000 ms")});
        // A timeout leaves the table exactly as it was.
        QCOMPARE(stored(), before);
        // Writes the default settings back for the tests that follow.
        hub.write_settings();
    }

    // A style sheet over 256 KiB is skipped with one ERROR line naming the theme; the others are
    // stored, and a stored theme of that id goes as if the hub had dropped it.
    void oversizedStyleSheetIsSkipped_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("errors");
        const QString sheet(256 * 1024 - 4, QLatin1Char('x'));
        // A sheet of exactly 256 KiB is accepted and stored.
        QTest::newRow("at the limit") << 256 * 1024
                                      << QStringList{QStringLiteral("301 3 Theirs 1 x"),
                                                     QStringLiteral("701 7 Dark 1 QWidget {}"),
                                                     QStringLiteral("702 7 Light 1 /*") + sheet + QStringLiteral("*/")}
                                      << 0;
        // One byte over, theme 702 is skipped, so the stored 702 is deleted as if the hub had
        // dropped it, while 701 is still stored.
        QTest::newRow("one byte over") << 256 * 1024
                + 1 << QStringList{QStringLiteral("301 3 Theirs 1 x"), QStringLiteral("701 7 Dark 1 QWidget {}")}
                                       << 1;
    }

    void oversizedStyleSheetIsSkipped()
    {
        QFETCH(int, size);
        QFETCH(QStringList, rows);
        QFETCH(int, errors);
        const QByteArray sheet = "/*" + QByteArray(size - 4, 'x') + "*/";
        hub.answer(QStringLiteral("fetchThemes"), 200,
                   "[" + theme("701", "Dark") + ", {\"ThemeID\": 702, \"Name\": \"Light\", \"CSSContent\": \"" + sheet
                       + "\", \"IsActive\": 1}]");
        QStringList error_lines;
        // Keeps only Error-level messages, so the count below sees just the skip message.
        DiagnosticLog::set_observer([&](DiagnosticLog::Level level, const QString &message) {
            if (level == DiagnosticLog::Level::Error)
                error_lines << message;
        });
        sync();
        // Cleared right after the sync, because the observer captures error_lines, which is a
        // local variable.
        DiagnosticLog::set_observer({});
        // Skipping a theme does not turn the sync into a failure.
        QCOMPARE(printed,
                 QStringList{QStringLiteral("Themes fetched, stored, and updated successfully for program_id 7.")});
        QCOMPARE(stored(), rows);
        QCOMPARE(error_lines.size(), errors);
        if (errors)
            QCOMPARE(error_lines.first(),
                     QStringLiteral("Theme 702 (Light) skipped: its style sheet of %1 bytes is larger than 256 KiB.")
                         .arg(size));
    }

    // Another program made the table with INTEGER ids: the sync works with it as it is.
    void integerTableOfAnotherProgram()
    {
        TestEnvironment::remove_tree(Locations::db_dir());
        SuiteDatabase::ensure_db_directory_exists();
        SuiteDatabase::open()->run(
            QStringLiteral("CREATE TABLE themes (ThemeID INTEGER PRIMARY KEY, program_id INTEGER, "
                           "Name TEXT, CSSContent TEXT, IsActive INTEGER)"));
        SuiteDatabase::open()->run(
            QStringLiteral("INSERT INTO themes VALUES (701, 7, 'Dark', 'x', 1), (709, 7, 'Old', 'x', 1)"));
        hub.answer(QStringLiteral("fetchThemes"), 200, "[" + theme("701", "Dark") + "]");
        sync();
        // 709 is gone because the hub did not list it, and 701 is rewritten.
        QCOMPARE(stored(), QStringList{QStringLiteral("701 7 Dark 1 QWidget {}")});
        // The id is still stored as an integer, so the sync does not convert the table's values to
        // text.
        QCOMPARE(SuiteDatabase::open()->value(QStringLiteral("SELECT typeof(ThemeID) FROM themes")),
                 QVariant(QStringLiteral("integer")));
    }

    // Active themes of this program, by name in byte order.
    void themeNames()
    {
        // Starts from an empty table so that only the rows below count.
        SuiteDatabase::open()->run(QStringLiteral("DELETE FROM themes"));
        // In this TEXT column the 7 of row 6 and the other 7s are all stored as the text '7', so
        // "Text id" belongs to program 7 too. Row 4 is inactive and row 5 belongs to program 3.
        SuiteDatabase::open()->run(QStringLiteral(
            "INSERT INTO themes VALUES (1, 7, 'dark', 'x', 1), (2, 7, 'Blue', 'x', 1), (3, 7, 'azure', 'x', 1), "
            "(4, 7, 'Hidden', 'x', 0), (5, 3, 'Another', 'x', 1), (6, '7', 'Text id', 'x', 1)"));
        // Byte order puts capitals first: Blue and Text id come before azure and dark. Hidden is
        // left out because it is inactive, and Another because it belongs to another program.
        QCOMPARE(ThemeCatalogue::fetch_theme_names(),
                 QStringList({QStringLiteral("Blue"), QStringLiteral("Text id"), QStringLiteral("azure"),
                              QStringLiteral("dark")}));
        // The sheet of an active theme is found by its name even though it belongs to program 3.
        QCOMPARE(ThemeCatalogue::active_style_sheet(QStringLiteral("Another")),
                 std::optional<QString>(QStringLiteral("x")));
        // An inactive theme gives no sheet.
        QVERIFY(!ThemeCatalogue::active_style_sheet(QStringLiteral("Hidden")));
    }
};

// Runs the slots under a core application without a GUI. The moc include follows because the
// Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestThemeCatalogue)
#include "TestThemeCatalogue.moc"
