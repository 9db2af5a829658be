/*
 * Drives the main window's four exchange commands, which export and import sorting rules and log
 * entries as JSON, from the menu command through to the stored rows and the files written. Each
 * test answers the file dialog in advance with FileDialog::setNextResult and fires the command
 * through WindowParts::trigger. For imports it then polls until the form has no ImportThread child
 * left. The message boxes and dialog requests, recorded in testing mode, are checked afterwards.
 * init empties the database and both recorders before every test, and one MainForm built in
 * initTestCase serves every test except the quit test, which builds its own. WriteLock holds the
 * database's write lock from a separate connection, so an import can be kept running while cancel,
 * timers or a second command are tried.
 */
#include "Boxes.h"
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "logs/ImportThread.h"
#include "mainwindow/MainForm.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

namespace {

// A file that can't be opened reads as an empty array, so a missing export shows up as a content
// mismatch in the caller's comparison instead of an error here.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every stored rule and log entry with all fields, to show that a command changed nothing.
QStringList database_contents()
{
    // Ids are part of each line, so a command that deleted rows and re-inserted identical ones
    // would still show as a change.
    QStringList lines;
    // Rules come first in SortingRule::all() order, so comparing two lists also checks that no row
    // moved, e.g. "rule 3|neg|txt|/srv/t|true|-5".
    for (const SortingRule &r : SortingRule::all())
        lines << QStringLiteral("rule %1|%2|%3|%4|%5|%6")
                     .arg(r.id)
                     .arg(r.keyword, r.file_type, r.destination)
                     .arg(r.enabled)
                     .arg(r.priority);
    // file_size is included for logs because an import stores 0 there, so a log rewritten by an
    // import would differ.
    for (const Log &l : Log::all())
        lines << QStringLiteral("log %1|%2|%3|%4|%5")
                     .arg(l.id)
                     .arg(l.timestamp_text, l.title, l.message)
                     .arg(l.file_size);
    return lines;
}

// The destination is the only text that many() rewrites, so each generated rule gets its own
// destination.
const QByteArray rule_element = "{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": \"/srv/sorted\", "
                                "\"enabled\": true, \"priority\": 1}";
// Carries no id and no file_size, which an import does not need. The message holds "/srv/sorted"
// once, so each generated log ends in ".../srv/sorted/<i>/report.pdf".
const QByteArray log_element =
    "{\"timestamp\": \"2024-03-04 10:15:30\", \"title\": \"File Sorting Activity\", \"message\": \"Successfully "
    "moved /home/me/Desktop/report.pdf to /srv/sorted/report.pdf\"}";

// An exchange file of `count` elements numbered in their text, several pieces of the reader long.
QByteArray many(const QString &name, int count)
{
    QByteArray content = "[";
    // The separator goes before every element but the first, so a count of 0 gives "[]" and a
    // count of 2 gives "[e0, e1]".
    for (int i = 0; i < count; ++i) {
        // Any name other than import_rules yields log elements.
        QByteArray element = name == QLatin1String("import_rules") ? rule_element : log_element;
        // For example, i = 7 turns a rule's destination into "/srv/sorted/7" and a log's target
        // into "/srv/sorted/7/report.pdf", which are the suffixes largeFileStoresAll checks.
        element.replace("/srv/sorted", QByteArray("/srv/sorted/" + QByteArray::number(i)));
        // Two appends: one of a joined text would reserve the exact size, copying all for each element.
        content += i ? ", " : "";
        content += element;
    }
    // The closing bracket is the last byte, which faultNearTheEndStoresNothing chops off to append
    // a faulty tail.
    return content + "]";
}

// Holds the program database's write lock from a connection of its own, as a sorting pass does
// while it writes, until released.
class WriteLock
{
public:
    // BEGIN IMMEDIATE makes SQLite take the write lock at once rather than at the first write, so
    // from here another connection's commit must wait until release.
    WriteLock()
        : connection(Database::path(), {})
    {
        connection.run(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // Releasing on destruction keeps a test that fails before calling release() from leaving the
    // database locked for the tests after it.
    ~WriteLock() { release(); }
    // Safe to call more than once. The held flag makes only the first call commit, so an explicit
    // release followed by the destructor issues a single COMMIT.
    void release()
    {
        if (held)
            connection.run(QStringLiteral("COMMIT"));
        held = false;
    }

private:
    // A connection of its own, separate from Database::connection() and from the import thread's,
    // so its lock blocks them.
    Connection connection;
    // True from construction until the first release().
    bool held = true;
};

}  // namespace

// Qt Test runs the private slots in declaration order, and each _data slot supplies the rows for
// the test of the same name.
class TestExchangeCommands : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Shared by all tests, so files made by one test remain for later ones, such as folder.json.
    // Tests that need an empty folder make a QTemporaryDir of their own.
    QTemporaryDir files;
    // Built in initTestCase and deleted in cleanupTestCase, so the database and the window outlive
    // single tests and init resets them.
    MainForm *window = nullptr;

    QString file(const QString &name) const { return files.filePath(name); }

    // Runs a command whose file dialog answers with `path`, and waits for an import to end.
    void run(const QString &name, const QString &path)
    {
        start(name, path);
        // If the command left no ImportThread, for example after a cancelled dialog, the check
        // holds at its first try.
        wait_for_import(window);
    }

    // The answer is queued before the trigger because the command opens its dialog while handling
    // it. No waiting follows, so a caller can inspect the progress dialog or the running thread
    // first. form defaults to the shared window.
    void start(const QString &name, const QString &path, MainForm *form = nullptr)
    {
        FileDialog::setNextResult(path);
        WindowParts::trigger(*(form ? form : window), name);
    }

    // QTRY_VERIFY_WITH_TIMEOUT processes events between tries, so the thread's queued results and
    // boxes are delivered while it waits. The 120000 ms limit leaves room for the 40000-record
    // imports.
    static void wait_for_import(MainForm *form)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!form->findChild<ImportThread *>(), 120000);
    }

    // The values are awkward on purpose: backslashes, a quote, a tab, a character outside the
    // Basic Multilingual Plane, a disabled rule, a negative priority, microsecond fractions and a
    // newline in a message.
    void seed()
    {
        // A Windows path, whose backslashes the export must double inside JSON.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("C:\\Sort\\Documents"), 1);
        SortingRule::create(QString::fromUtf16(u"r\u00e9sum\u00e9|cv\\d+"), QStringLiteral("all"),
                            QString::fromUcs4(U"/srv/\U0001F600 \"quoted\""), 0, false);
        SortingRule::create(QStringLiteral("tab\there"), QStringLiteral("docx"), QStringLiteral("/srv/docs"), 11);
        // A negative priority must be exported and read back as -5.
        SortingRule::create(QStringLiteral("neg"), QStringLiteral("txt"), QStringLiteral("/srv/t"), -5);
        // DateTime::parse is dereferenced directly, which relies on these fixed strings parsing.
        // The size 2048 is exported but is not brought back by an import.
        Log::create(QStringLiteral("File Sorted"), QStringLiteral("Attempting to sort file: /home/me/Desktop/a.pdf"),
                    2048, *DateTime::parse(QStringLiteral("2024-03-04 10:15:30.123456")));
        Log::create(QStringLiteral("File Sorting Activity"),
                    QString::fromUtf16(u"Successfully moved /home/me/caf\u00e9.pdf to C:\\Sort\\caf\u00e9.pdf"), 0,
                    *DateTime::parse(QStringLiteral("2024-03-04 10:15:31")));
        // A one-microsecond fraction checks that the smallest fraction keeps all six digits
        // through export and import.
        Log::create(QStringLiteral("Imported"), QStringLiteral("line one\nline two"), 0,
                    *DateTime::parse(QStringLiteral("2023-12-31 23:59:59.000001")));
    }

private slots:
    void initTestCase()
    {
        // Every file path the tests build lives in this folder, so nothing can run without it.
        QVERIFY(files.isValid());
        // Testing mode is switched on before the window exists, so no real dialog or box is ever
        // opened and each one is recorded instead.
        MessageBox::setTesting(true);
        FileDialog::setTesting(true);
        window = new MainForm;
    }

    void cleanupTestCase() { delete window; }

    // Runs before every test, so counts of boxes and dialog requests start at zero and
    // database_contents() covers only what the test stores.
    void init()
    {
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        FileDialog::clearRequests();
    }

    // Kinds travel as int so the column type needs no metatype registration, and they are compared
    // the same way.
    void dialogsAndEmptyTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("success");
        QTest::newRow("export rules") << "export_rules"
                                      << "Export Rules" << int(FileDialog::Kind::SaveFile)
                                      << "Rules exported successfully.";
        QTest::newRow("export logs") << "export_logs"
                                     << "Export Logs" << int(FileDialog::Kind::SaveFile)
                                     << "Logs exported successfully.";
        QTest::newRow("import rules") << "import_rules"
                                      << "Import Rules" << int(FileDialog::Kind::OpenFile)
                                      << "Rules imported successfully.";
        QTest::newRow("import logs") << "import_logs"
                                     << "Import Logs" << int(FileDialog::Kind::OpenFile)
                                     << "Logs imported successfully.";
    }

    // Empty tables export as "[]", and "[]" imports as nothing, both reported as success.
    void dialogsAndEmptyTables()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(QString, success);
        // The name already ends in .json, so an export over this existing file asks no replace
        // question, and only the success box follows.
        const QString path = file(QStringLiteral("empty.json"));
        TestEnvironment::write_file(path, "[]");

        run(name, path);

        // Exactly one dialog per command, with the caption, starting folder and filter checked
        // below.
        QCOMPARE(FileDialog::requests().size(), 1);
        const FileDialog::Request request = FileDialog::requests().first();
        QCOMPARE(int(request.kind), kind);
        QCOMPARE(request.parent, window);
        QCOMPARE(request.caption, title);
        QCOMPARE(request.dir, QStringLiteral("."));
        QCOMPARE(request.filter, QStringLiteral("JSON Files (*.json)"));
        expect_box(window, MessageBox::Kind::Information, title, success);
        // For an export this proves an empty table writes exactly "[]". For an import it proves
        // the file was left as it was.
        QCOMPARE(read_file(path), QByteArray("[]"));
        QVERIFY(database_contents().isEmpty());
    }

    void cancelledDialogEndsSilently_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("export rules") << "export_rules";
        QTest::newRow("export logs") << "export_logs";
        QTest::newRow("import rules") << "import_rules";
        QTest::newRow("import logs") << "import_logs";
    }

    void cancelledDialogEndsSilently()
    {
        QFETCH(QString, name);
        seed();
        const QStringList before = database_contents();
        // Hidden entries are listed too, so a cancelled export that still wrote a file named from
        // the empty answer, such as ".json", would be caught.
        const QStringList working_folder = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
        // A null path is the dialog's answer for Cancel.
        run(name, QString());
        QCOMPARE(FileDialog::requests().size(), 1);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(database_contents(), before);
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), working_folder);
    }

    // Import lists only *.json files, so a name typed without an extension gets ".json". A file
    // of that name was not the one the dialog asked about: it is replaced only after a Yes.
    void exportAddsJsonToANameWithoutExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The null and empty arrays differ here: QByteArray() is null, while "old" is a real
        // earlier file.
        QTest::addColumn<QByteArray>("before");  // what `written` held before; null: no file
        QTest::addColumn<int>("answer");         // to the question about replacing it
        // An answer of 0 means no question is expected, so none is queued.
        QTest::newRow("rules, no extension") << "export_rules"
                                             << "rules"
                                             << "rules.json" << QByteArray() << 0;
        QTest::newRow("logs, no extension") << "export_logs"
                                            << "logs"
                                            << "logs.json" << QByteArray() << 0;
        // The dot in "v1.2" must not count as an extension, so only the last path part is judged:
        // "v1.2/rules" becomes "v1.2/rules.json".
        QTest::newRow("dot in the folder only") << "export_rules"
                                                << "v1.2/rules"
                                                << "v1.2/rules.json" << QByteArray() << 0;
        QTest::newRow("json kept") << "export_rules"
                                   << "rules.json"
                                   << "rules.json" << QByteArray() << 0;
        QTest::newRow("other extension kept") << "export_logs"
                                              << "logs.txt"
                                              << "logs.txt" << QByteArray() << 0;
        // The typed name "rules" maps to the existing rules.json, which the dialog never asked
        // about, so a separate question comes first.
        QTest::newRow("taken, replaced after Yes") << "export_rules"
                                                   << "rules"
                                                   << "rules.json" << QByteArray("old") << int(QMessageBox::Yes);
        QTest::newRow("taken, kept after No") << "export_logs"
                                              << "logs"
                                              << "logs.json" << QByteArray("old") << int(QMessageBox::No);
    }

    void exportAddsJsonToANameWithoutExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, before);
        QFETCH(int, answer);
        // A fresh folder for each row, so a file left by one row can't turn another row into the
        // "taken" case.
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("v1.2")));
        if (!before.isNull())
            TestEnvironment::write_file(folder.filePath(written), before);
        if (answer)
            MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));

        run(name, folder.filePath(typed));

        const bool rules = name == QLatin1String("export_rules");
        const QString title = rules ? QStringLiteral("Export Rules") : QStringLiteral("Export Logs");
        const QString success =
            rules ? QStringLiteral("Rules exported successfully.") : QStringLiteral("Logs exported successfully.");
        // For example, the row "taken, kept after No" has before = "old" and answer No, so
        // replaced is false: the file must still hold "old" and no box may follow the question.
        const bool replaced = before.isNull() || answer == QMessageBox::Yes;
        QCOMPARE(read_file(folder.filePath(written)), replaced ? QByteArray("[]") : before);
        // The name as typed, without an extension, must never be created beside the .json file.
        if (typed != written)
            QVERIFY(!QFileInfo::exists(folder.filePath(typed)));
        QList<MessageBox::Shown> boxes = MessageBox::shown();
        if (!before.isNull()) {
            QVERIFY(!boxes.isEmpty());
            // The question is taken off the list, so the rest is checked as if no question had
            // been asked.
            const MessageBox::Shown question = boxes.takeFirst();
            QCOMPARE(int(question.kind), int(MessageBox::Kind::Question));
            QCOMPARE(question.parent, window);
            QCOMPARE(question.title, title);
            QCOMPARE(
                question.text,
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(written).fileName()));
        }
        // After No, nothing more is shown, neither a success box nor an error.
        QCOMPARE(boxes.size(), replaced ? 1 : 0);
        if (!replaced)
            return;
        QCOMPARE(int(boxes.first().kind), int(MessageBox::Kind::Information));
        QCOMPARE(boxes.first().title, title);
        QCOMPARE(boxes.first().text, success);
    }

    void rulesExportAsOneAsciiLine()
    {
        seed();
        const QString path = file(QStringLiteral("rules.json"));
        run(QStringLiteral("export_rules"), path);
        // Ids are read after the export because the database assigns them. The order of all() is
        // the order the export writes.
        const QVector<SortingRule> rules = SortingRule::all();
        QCOMPARE(read_file(path),
                 QByteArray(
                     "[{\"id\": " + QByteArray::number(rules[0].id)
                     + ", \"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": \"C:\\\\Sort\\\\Documents\", "
                       "\"enabled\": true, \"priority\": 1}, {\"id\": "
                     + QByteArray::number(rules[1].id)
                     + ", \"keyword\": \"r\\u00e9sum\\u00e9|cv\\\\d+\", \"file_type\": \"all\", "
                       "\"destination\": \"/srv/\\ud83d\\ude00 \\\"quoted\\\"\", \"enabled\": false, \"priority\": 0}, "
                       "{\"id\": "
                     + QByteArray::number(rules[2].id)
                     + ", \"keyword\": \"tab\\there\", \"file_type\": \"docx\", \"destination\": \"/srv/docs\", "
                       "\"enabled\": true, \"priority\": 11}, {\"id\": "
                     + QByteArray::number(rules[3].id)
                     + ", \"keyword\": \"neg\", \"file_type\": \"txt\", \"destination\": \"/srv/t\", "
                       "\"enabled\": true, \"priority\": -5}]"));
    }

    void rulesImportedIntoTheSameDatabaseDouble()
    {
        seed();
        const QVector<SortingRule> original = SortingRule::all();
        const QString path = file(QStringLiteral("rules.json"));
        run(QStringLiteral("export_rules"), path);
        // Clearing the recorder drops the export's box, so only the import's result is checked.
        MessageBox::clearShown();

        run(QStringLiteral("import_rules"), path);

        expect_box(window, MessageBox::Kind::Information, QStringLiteral("Import Rules"),
                   QStringLiteral("Rules imported successfully."));
        const QVector<SortingRule> all = SortingRule::all();
        // Importing into a database that already holds the rules adds copies and never matches
        // existing rows. Four seeded rules therefore become eight.
        QCOMPARE(all.size(), 2 * original.size());
        for (int i = 0; i < original.size(); ++i) {
            // The copies follow all originals, in the file's order, with fresh ids beyond the last
            // original id.
            const SortingRule &copy = all[original.size() + i];
            QVERIFY(copy.id > original.last().id);
            QCOMPARE(copy.keyword, original[i].keyword);
            QCOMPARE(copy.file_type, original[i].file_type);
            QCOMPARE(copy.destination, original[i].destination);
            QCOMPARE(copy.enabled, original[i].enabled);
            QCOMPARE(copy.priority, original[i].priority);
        }
    }

    void rulesRecreatedUnchangedInAnEmptyDatabase()
    {
        seed();
        QStringList original;
        // Ids are left out because the database assigns new ones after the clear, and only the
        // content must survive.
        for (const SortingRule &r : SortingRule::all())
            original << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(r.keyword, r.file_type, r.destination)
                            .arg(r.enabled)
                            .arg(r.priority);
        const QString path = file(QStringLiteral("rules.json"));
        run(QStringLiteral("export_rules"), path);
        // The file is the only link between the export and the import.
        TestEnvironment::clear_database();

        run(QStringLiteral("import_rules"), path);

        QStringList imported;
        for (const SortingRule &r : SortingRule::all())
            imported << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(r.keyword, r.file_type, r.destination)
                            .arg(r.enabled)
                            .arg(r.priority);
        QCOMPARE(imported, original);
    }

    void logsRoundTripWithTheirFractions()
    {
        seed();
        // A half-second fraction, checked only as a round trip through the same export and import.
        Log::create(QStringLiteral("Odd"), QStringLiteral("stored by another program"), 7,
                    *DateTime::parse(QStringLiteral("2024-03-05 08:00:00.5")));
        QStringList original;
        for (const Log &l : Log::all())
            original << QStringLiteral("%1|%2|%3").arg(l.timestamp_text, l.title, l.message);
        const QString path = file(QStringLiteral("logs.json"));
        run(QStringLiteral("export_logs"), path);
        expect_box(window, MessageBox::Kind::Information, QStringLiteral("Export Logs"),
                   QStringLiteral("Logs exported successfully."));
        const QByteArray exported = read_file(path);
        // The id is the first member of each exported log.
        QVERIFY(exported.startsWith("[{\"id\": "));
        QVERIFY(exported.contains(
            ", \"timestamp\": \"2024-03-04 10:15:30.123456\", \"title\": \"File Sorted\", "
            "\"message\": \"Attempting to sort file: /home/me/Desktop/a.pdf\", \"file_size\": 2048}"));
        QVERIFY(exported.contains(
            "\"message\": \"Successfully moved /home/me/caf\\u00e9.pdf to C:\\\\Sort\\\\caf\\u00e9.pdf\""));
        QVERIFY(exported.contains("\"timestamp\": \"2023-12-31 23:59:59.000001\""));
        // The file ends at the closing bracket, as the rule export does.
        QVERIFY(!exported.endsWith('\n'));
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        // The spy is set up after the clear, so it counts only signals from the import, which must
        // emit none.
        QSignalSpy notifications(window, &MainForm::logs_updated_signal);

        run(QStringLiteral("import_logs"), path);

        expect_box(window, MessageBox::Kind::Information, QStringLiteral("Import Logs"),
                   QStringLiteral("Logs imported successfully."));
        QStringList imported;
        for (const Log &l : Log::all()) {
            imported << QStringLiteral("%1|%2|%3").arg(l.timestamp_text, l.title, l.message);
            // file_size is exported but never imported, so every log comes back with 0, including
            // the one seeded with 2048.
            QCOMPARE(l.file_size, 0);
        }
        QCOMPARE(imported, original);
        QCOMPARE(notifications.count(), 0);
    }

    // Any JSON layout, member order and extra members; "id" and "file_size" are not needed.
    void importAcceptsAnyLayout()
    {
        // The layout is unusual: leading bytes before the bracket, newlines, reordered members and
        // an unknown member. The priority 2.0 is accepted because its value is whole.
        const QString rules = TestEnvironment::write_file(
            file(QStringLiteral("rules.json")),
            "\xEF\xBB\xBF[\n  {\"priority\": 2.0, \"enabled\": false, \"destination\": \"/d\",\n"
            "   \"file_type\": \"pdf\", \"keyword\": \"caf\xC3\xA9\", \"extra\": [1, 2]}\n]\n");
        run(QStringLiteral("import_rules"), rules);
        const QVector<SortingRule> imported = SortingRule::all();
        QCOMPARE(imported.size(), 1);
        QCOMPARE(imported[0].keyword, QString::fromUtf16(u"caf\u00e9"));
        QCOMPARE(imported[0].priority, 2);
        QCOMPARE(imported[0].enabled, false);

        // The first log's file_size of 99 is ignored and stored as 0.
        const QString logs = TestEnvironment::write_file(
            file(QStringLiteral("logs.json")),
            "[{\"message\": \"m1\", \"title\": \"t1\", \"timestamp\": \"2024-03-04 10:15:30\", \"file_size\": 99},"
            " {\"timestamp\": \"2024-03-04 10:15:30.5\", \"title\": \"t2\", \"message\": \"m2\"}]");
        run(QStringLiteral("import_logs"), logs);
        QStringList stored;
        for (const Log &l : Log::all())
            stored << QStringLiteral("%1|%2|%3|%4").arg(l.timestamp_text, l.title, l.message).arg(l.file_size);
        // A fraction given with one digit is stored with six, so .5 becomes .500000.
        QCOMPARE(stored,
                 QStringList({QStringLiteral("2024-03-04 10:15:30|t1|m1|0"),
                              QStringLiteral("2024-03-04 10:15:30.500000|t2|m2|0")}));

        // A whole second is exported again without a fraction.
        const QString again = file(QStringLiteral("again.json"));
        run(QStringLiteral("export_logs"), again);
        // A timestamp with no fraction is exported exactly as it came in.
        QVERIFY(read_file(again).contains("\"timestamp\": \"2024-03-04 10:15:30\", \"title\": \"t1\""));
    }

    void malformedFilesStoreNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray rule =
            "{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": \"/d\", \"enabled\": true, \"priority\": 1}";
        const QByteArray entry = "{\"timestamp\": \"2024-03-04 10:15:30\", \"title\": \"t\", \"message\": \"m\"}";
        // Two valid rules come first, so the bad element is number 3 (counting from 1), and the
        // valid ones before it must not be stored either.
        const auto rules_with = [&](const QByteArray &bad) -> QByteArray {
            return "[" + rule + ", " + rule + ", " + bad + "]";
        };
        // One valid entry comes first, so the bad element is number 2.
        const auto logs_with = [&](const QByteArray &bad) -> QByteArray { return "[" + entry + ", " + bad + "]"; };

        // The text with its offset is reported: `[{"keyword": "*", ` is 18 bytes long, so the
        // parse fails at offset 18, the end of the input.
        QTest::newRow("not JSON") << "import_rules" << QByteArray("[{\"keyword\": \"*\", ")
                                  << "The file is not valid JSON: unterminated object at offset 18.";
        QTest::newRow("empty file") << "import_logs" << QByteArray()
                                    << "The file is not valid JSON: illegal value at offset 0.";
        // 15 bytes precede the lone 0xE9 byte, so the reported offset is 15.
        QTest::newRow("not UTF-8") << "import_logs" << QByteArray("[{\"title\": \"caf\xE9\"}]")
                                   << "The file is not valid JSON: invalid UTF8 string at offset 15.";
        // A single valid rule that is not wrapped in an array is refused as a whole.
        QTest::newRow("object, not array") << "import_rules" << rule << "The file does not hold a JSON array.";
        QTest::newRow("element not an object") << "import_rules" << rules_with("[]") << "Element 3 is not an object.";
        QTest::newRow("string element") << "import_logs" << logs_with("\"x\"") << "Element 2 is not an object.";
        QTest::newRow("keyword missing")
            << "import_rules"
            << rules_with("{\"file_type\": \"pdf\", \"destination\": \"/d\", \"enabled\": true, \"priority\": 1}")
            << "Element 3: member \"keyword\" is missing.";
        QTest::newRow("priority missing")
            << "import_rules"
            << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": \"/d\", \"enabled\": true}")
            << "Element 3: member \"priority\" is missing.";
        QTest::newRow("enabled missing")
            << "import_rules"
            << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": \"/d\", \"priority\": 1}")
            << "Element 3: member \"enabled\" is missing.";
        // enabled must be a JSON boolean. The text "true" and the number 1 are both refused.
        QTest::newRow("enabled as text") << "import_rules"
                                         << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": "
                                                       "\"/d\", \"enabled\": \"true\", \"priority\": 1}")
                                         << "Element 3: member \"enabled\" must be true or false.";
        QTest::newRow("enabled as number") << "import_rules"
                                           << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", "
                                                         "\"destination\": \"/d\", \"enabled\": 1, \"priority\": 1}")
                                           << "Element 3: member \"enabled\" must be true or false.";
        // priority must be a JSON number with a whole value. "1" as text and 1.5 are refused,
        // while 2.0 is accepted in importAcceptsAnyLayout.
        QTest::newRow("priority as text") << "import_rules"
                                          << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": "
                                                        "\"/d\", \"enabled\": true, \"priority\": \"1\"}")
                                          << "Element 3: member \"priority\" must be a whole number.";
        QTest::newRow("priority 1.5") << "import_rules"
                                      << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": "
                                                    "\"/d\", \"enabled\": true, \"priority\": 1.5}")
                                      << "Element 3: member \"priority\" must be a whole number.";
        // 2147483648 is one past the largest int, so it gets the message naming the range.
        QTest::newRow("priority beyond int")
            << "import_rules"
            << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", \"destination\": \"/d\", \"enabled\": true, "
                          "\"priority\": 2147483648}")
            << "Element 3: member \"priority\" must be a whole number from -2147483648 to 2147483647.";
        // A null keyword counts as present but of the wrong type, not as missing.
        QTest::newRow("keyword null") << "import_rules"
                                      << rules_with("{\"keyword\": null, \"file_type\": \"pdf\", \"destination\": "
                                                    "\"/d\", \"enabled\": true, \"priority\": 1}")
                                      << "Element 3: member \"keyword\" must be a string.";
        // Builds a rule list whose third element carries the given keyword unchanged.
        const auto keyword_rule = [&](const QString &keyword) {
            return rules_with("{\"keyword\": \"" + keyword.toUtf8()
                              + "\", \"file_type\": \"pdf\", \"destination\": \"/d\", \"enabled\": true, "
                                "\"priority\": 1}");
        };
        // "(a?)" is 4 characters, so 6000 repeats make 24000 characters. The length message wins
        // over the group count, so length is checked first.
        QTest::newRow("keyword of 6000 groups")
            << "import_rules" << keyword_rule(QStringLiteral("(a?)").repeated(6000))
            << "Element 3: member \"keyword\" is too costly to search in every file name: it is longer than 1000 "
               "characters.";
        // 101 repeats make 404 characters, within the length limit, but 101 groups is one over the
        // limit of 100.
        QTest::newRow("keyword of 101 groups")
            << "import_rules" << keyword_rule(QStringLiteral("(a?)").repeated(101))
            << "Element 3: member \"keyword\" is too costly to search in every file name: it has more than 100 "
               "groups.";
        // The keyword is compiled as a pattern, and one that switches off machine-code compilation
        // with the (*NO_JIT) verb is refused.
        QTest::newRow("keyword without machine code")
            << "import_rules" << keyword_rule(QStringLiteral("(*NO_JIT)invoice"))
            << "Element 3: member \"keyword\" is too costly to search in every file name: it cannot be compiled to "
               "machine code (it turns that off with (*NO_JIT)).";
        QTest::newRow("destination number") << "import_rules"
                                            << rules_with("{\"keyword\": \"*\", \"file_type\": \"pdf\", "
                                                          "\"destination\": 5, \"enabled\": true, \"priority\": 1}")
                                            << "Element 3: member \"destination\" must be a string.";
        QTest::newRow("timestamp missing") << "import_logs" << logs_with("{\"title\": \"t\", \"message\": \"m\"}")
                                           << "Element 2: member \"timestamp\" is missing.";
        QTest::newRow("title missing") << "import_logs"
                                       << logs_with("{\"timestamp\": \"2024-03-04 10:15:30\", \"message\": \"m\"}")
                                       << "Element 2: member \"title\" is missing.";
        QTest::newRow("message not text")
            << "import_logs"
            << logs_with("{\"timestamp\": \"2024-03-04 10:15:30\", \"title\": \"t\", \"message\": [\"m\"]}")
            << "Element 2: member \"message\" must be a string.";
        const QString unreadable =
            QStringLiteral("Element 2: member \"timestamp\" must be a date and time such as 2024-03-04 10:15:30.");
        // Each stamp breaks the expected "yyyy-MM-dd HH:mm:ss" form with at most six fraction
        // digits: wrong field order, date only, a T separator, hour 25, 30 February, seven
        // fraction digits, a trailing dot, no text at all.
        for (const char *stamp : {"04.03.2024 10:15:30", "2024-03-04", "2024-03-04T10:15:30", "2024-03-04 25:00:00",
                                  "2024-02-30 10:15:30", "2024-03-04 10:15:30.1234567", "2024-03-04 10:15:30.", ""})
            QTest::newRow(qPrintable(QStringLiteral("timestamp \"%1\"").arg(QLatin1String(stamp))))
                << "import_logs"
                << logs_with("{\"timestamp\": \"" + QByteArray(stamp) + "\", \"title\": \"t\", \"message\": \"m\"}")
                << unreadable;
        // A number is reported as the wrong type, not as an unreadable date.
        QTest::newRow("timestamp number")
            << "import_logs" << logs_with("{\"timestamp\": 1709547330, \"title\": \"t\", \"message\": \"m\"}")
            << "Element 2: member \"timestamp\" must be a string.";
    }

    // The whole file is checked first: a bad element anywhere stores nothing at all.
    void malformedFilesStoreNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // Seeding first means "nothing stored" also covers existing rows being left alone.
        seed();
        const QStringList before = database_contents();
        const QString path = TestEnvironment::write_file(file(QStringLiteral("bad.json")), content);

        run(name, path);

        // The box title follows the command, and the message names the first bad element.
        expect_box(window, MessageBox::Kind::Critical,
                   name == QLatin1String("import_rules") ? QStringLiteral("Import Rules")
                                                         : QStringLiteral("Import Logs"),
                   message);
        QCOMPARE(database_contents(), before);
    }

    void largeFileStoresAll_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("rules") << "import_rules";
        QTest::newRow("logs") << "import_logs";
    }

    // Many pieces and batches: every record arrives, in the file's order, after those stored before.
    void largeFileStoresAll()
    {
        QFETCH(QString, name);
        seed();
        const QStringList before = database_contents();
        // 40000 elements make a file far larger than one read, so records cross piece boundaries
        // and batches.
        const int count = 40000;
        const QString path = TestEnvironment::write_file(file(QStringLiteral("large.json")), many(name, count));

        run(name, path);

        const bool rules = name == QLatin1String("import_rules");
        expect_box(window, MessageBox::Kind::Information,
                   rules ? QStringLiteral("Import Rules") : QStringLiteral("Import Logs"),
                   rules ? QStringLiteral("Rules imported successfully.")
                         : QStringLiteral("Logs imported successfully."));
        const QStringList after = database_contents();
        // Exactly count rows are added, with none lost or doubled at a batch boundary.
        QCOMPARE(after.size(), before.size() + count);
        if (rules) {
            const QVector<SortingRule> all = SortingRule::all();
            for (int i = 0; i < count; ++i)
                QCOMPARE(all[all.size() - count + i].destination, QStringLiteral("/srv/sorted/%1").arg(i));
            // The rules table shows every rule after the import, not only those present before it.
            QCOMPARE(WindowParts::rules_table(*window)->rowCount(), all.size());
        } else {
            const QVector<Log> all = Log::all();
            for (int i = 0; i < count; ++i)
                QVERIFY(
                    all[all.size() - count + i].message.endsWith(QStringLiteral("/srv/sorted/%1/report.pdf").arg(i)));
        }
    }

    void faultNearTheEndStoresNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("message");
        // 30000 valid elements come first, so the fault is element 30001, deep in the file.
        QTest::newRow("missing member") << "import_rules" << QByteArray(", {\"keyword\": \"*\"}]")
                                        << "Element 30001: member \"file_type\" is missing.";
        QTest::newRow("not an object") << "import_logs" << QByteArray(", 5]") << "Element 30001 is not an object.";
        // The words and offset of a whole-file parse, as before.
        QTest::newRow("bad JSON") << "import_logs" << QByteArray(", {\"title\": }]") << QString();
        // The tail ", " leaves the file ending in a comma with no closing bracket.
        QTest::newRow("unterminated") << "import_rules" << QByteArray(", ") << QString();
    }

    void faultNearTheEndStoresNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, tail);
        QFETCH(QString, message);
        seed();
        const QStringList before = database_contents();
        // The closing bracket is chopped, so the tail replaces it.
        QByteArray content = many(name, 30000);
        content.chop(1);
        content += tail;
        // An empty expected message is built from QJsonDocument's own parse of the whole content,
        // so the offset reported for a fault far into the file must match a whole-file parse.
        if (message.isEmpty()) {
            QJsonParseError error;
            QJsonDocument::fromJson(content, &error);
            QVERIFY(error.error != QJsonParseError::NoError);
            message = QStringLiteral("The file is not valid JSON: %1 at offset %2.")
                          .arg(error.errorString())
                          .arg(error.offset);
        }
        const QString path = TestEnvironment::write_file(file(QStringLiteral("bad.json")), content);

        run(name, path);

        expect_box(window, MessageBox::Kind::Critical,
                   name == QLatin1String("import_rules") ? QStringLiteral("Import Rules")
                                                         : QStringLiteral("Import Logs"),
                   message);
        QCOMPARE(database_contents(), before);
    }

    // The import can't end while another connection holds the write lock; Cancel meanwhile rolls it
    // back once the lock is free, and nothing more is shown.
    void cancelStoresNothing()
    {
        seed();
        const QStringList before = database_contents();
        const QString path =
            TestEnvironment::write_file(file(QStringLiteral("large.json")), many(QStringLiteral("import_logs"), 20000));
        // The lock is taken before the command, so the import cannot commit and is still running
        // when Cancel is clicked.
        WriteLock lock;

        start(QStringLiteral("import_logs"), path);
        // The progress dialog is a child of the window and exists as soon as the command returns.
        auto *progress = window->findChild<QProgressDialog *>();
        QVERIFY(progress);
        QCOMPARE(progress->windowTitle(), QStringLiteral("Import Logs"));
        // The label names the file only, not the folder.
        QCOMPARE(progress->labelText(), QStringLiteral("Importing large.json"));
        // The first push button in the progress dialog is taken as its Cancel button, and its text
        // is checked.
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        // The rollback needs the lock too, so the wait below ends only after release.
        lock.release();
        wait_for_import(window);

        // On failure the text of the last box shown is printed.
        QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::last().text));
        QVERIFY(!window->findChild<QProgressDialog *>());
        QCOMPARE(database_contents(), before);
    }

    // While the import runs (held at its end by another connection's write lock) the GUI thread's
    // timers fire; the import then stores everything.
    void windowKeepsWorkingDuringAnImport()
    {
        const QString path =
            TestEnvironment::write_file(file(QStringLiteral("large.json")), many(QStringLiteral("import_logs"), 20000));
        WriteLock lock;
        int ticks_while_importing = 0;
        // A zero-interval timer fires on each pass of the GUI event loop, so the count grows only
        // while that loop keeps running.
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            // Ticks count only while the import thread exists. The third such tick frees the lock,
            // so the import can finish only if the window kept handling events meanwhile.
            if (window->findChild<ImportThread *>() && ++ticks_while_importing == 3)
                lock.release();
        });
        timer.start(0);

        start(QStringLiteral("import_logs"), path);
        wait_for_import(window);
        timer.stop();

        // More ticks can fire between the release and the thread's end, so at least three are
        // expected.
        QVERIFY(ticks_while_importing >= 3);
        expect_box(window, MessageBox::Kind::Information, QStringLiteral("Import Logs"),
                   QStringLiteral("Logs imported successfully."));
        // Nothing was seeded, so the count is exactly the file's 20000 entries.
        QCOMPARE(Log::count(), 20000);
    }

    // Quitting ends the window, which cancels a running import and waits for its rollback.
    void quitDuringAnImportStoresNothing()
    {
        seed();
        const QStringList before = database_contents();
        const QString path = TestEnvironment::write_file(file(QStringLiteral("large.json")),
                                                         many(QStringLiteral("import_rules"), 40000));
        // A separate form, so deleting it leaves the shared window for the tests that follow.
        auto *quitting = new MainForm;
        start(QStringLiteral("import_rules"), path, quitting);
        // The QPointer becomes null once the thread object is destroyed.
        QPointer<ImportThread> thread = quitting->findChild<ImportThread *>();
        QVERIFY(thread);

        delete quitting;

        // No events are processed after the delete, so the thread must already be gone by the time
        // the delete returns.
        QVERIFY(thread.isNull());
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(database_contents(), before);
    }

    // Asked again while an import runs, the command starts no second one.
    void oneImportAtATime()
    {
        const QString path =
            TestEnvironment::write_file(file(QStringLiteral("large.json")), many(QStringLiteral("import_rules"), 2000));
        // The lock keeps the first import running while the second command is tried.
        WriteLock lock;
        start(QStringLiteral("import_rules"), path);
        // A second command, even the other import, opens no dialog while an import runs: the
        // request count stays at 1.
        start(QStringLiteral("import_logs"), path);
        QCOMPARE(FileDialog::requests().size(), 1);
        QCOMPARE(window->findChildren<ImportThread *>().size(), 1);
        lock.release();
        wait_for_import(window);
        // Only the first import's 2000 rules are stored.
        QCOMPARE(SortingRule::all().size(), 2000);
    }

    // A local time that the clocks skip cannot be stored as a date-time; it is refused by name.
    void timestampInAClockChangeGap()
    {
        // A null value means TZ was unset, which restoring must tell apart from an empty value.
        const QByteArray zone = qgetenv("TZ");
        // In this zone clocks jump from 02:00 to 03:00 on 2024-03-31, so 02:30 that day does not
        // exist.
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library read TZ again, both now and after restoring.
        tzset();
        const QString path = TestEnvironment::write_file(
            file(QStringLiteral("gap.json")),
            "[{\"timestamp\": \"2024-03-31 02:30:00\", \"title\": \"t\", \"message\": \"m\"}]");
        run(QStringLiteral("import_logs"), path);
        // The zone is restored before any check, since a failing QCOMPARE returns at once and
        // would leave it changed for later tests.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        expect_box(
            window, MessageBox::Kind::Critical, QStringLiteral("Import Logs"),
            QStringLiteral(
                "Element 1: member \"timestamp\" is a local time that does not exist here (a clock change skips it)."));
        QVERIFY(Log::all().isEmpty());
    }

    // A failed insert part-way through rolls back the records stored before it.
    void databaseFailureStoresNothing()
    {
        seed();
        const QStringList before = database_contents();
        // In the file, not this connection's temporary schema: the import stores through a connection
        // of its own thread.
        Database::connection().run(
            QStringLiteral("CREATE TRIGGER refuse_boom BEFORE INSERT ON \"sortingrule\" "
                           "WHEN NEW.\"keyword\" = 'boom' BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        // "a" is element 1 and is inserted before "boom" fails, so the check below shows that the
        // earlier insert was rolled back.
        const QString path =
            TestEnvironment::write_file(file(QStringLiteral("rules.json")),
                                        "[{\"keyword\": \"a\", \"file_type\": \"pdf\", \"destination\": \"/d\", "
                                        "\"enabled\": true, \"priority\": 1}, "
                                        "{\"keyword\": \"boom\", \"file_type\": \"pdf\", \"destination\": \"/d\", "
                                        "\"enabled\": true, \"priority\": 1}]");

        run(QStringLiteral("import_rules"), path);
        // The trigger is dropped before any check, so a failing check can't leave it in place for
        // later tests.
        Database::connection().run(QStringLiteral("DROP TRIGGER refuse_boom"));

        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().title, QStringLiteral("Import Rules"));
        // The message starts with a fixed prefix and carries SQLite's error text from RAISE.
        QVERIFY2(
            MessageBox::last().text.startsWith(QLatin1String("Nothing was imported; the program database failed: "))
                && MessageBox::last().text.contains(QLatin1String("refused by test")),
            qPrintable(MessageBox::last().text));
        QCOMPARE(database_contents(), before);
    }

    void unreadableImportFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("reason");
        // missing.json is never created.
        QTest::newRow("missing file") << "import_rules"
                                      << "missing.json"
                                      << "No such file or directory";
        QTest::newRow("folder") << "import_logs"
                                << "folder.json"
                                << "file to open is a directory";
    }

    void unreadableImportFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        // Made for every row. Once it exists, mkdir just returns false.
        QDir(files.path()).mkdir(QStringLiteral("folder.json"));
        const QString path = file(relative);
        run(name, path);
        expect_box(window, MessageBox::Kind::Critical,
                   name == QLatin1String("import_rules") ? QStringLiteral("Import Rules")
                                                         : QStringLiteral("Import Logs"),
                   QStringLiteral("Cannot read %1: %2").arg(path, reason));
        QVERIFY(database_contents().isEmpty());
    }

    void unwritableExportTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("reason");
        // Missing folders on the way to the file must not be created.
        QTest::newRow("missing folder") << "export_rules"
                                        << "no/such/folder/rules.json"
                                        << "No such file or directory";
        QTest::newRow("a folder") << "export_logs"
                                  << "folder.json"
                                  << "Filename refers to a directory";
    }

    void unwritableExportTarget()
    {
        QFETCH(QString, name);
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        seed();
        QDir(files.path()).mkdir(QStringLiteral("folder.json"));
        const QString path = file(relative);
        run(name, path);
        expect_box(window, MessageBox::Kind::Critical,
                   name == QLatin1String("export_rules") ? QStringLiteral("Export Rules")
                                                         : QStringLiteral("Export Logs"),
                   QStringLiteral("Cannot write %1: %2").arg(path, reason));
        // The first missing folder, "no", still does not exist after the failed export.
        QVERIFY(!QFileInfo(file(QStringLiteral("no"))).exists());
        QVERIFY(QFileInfo(file(QStringLiteral("folder.json"))).isDir());
    }

    // A write that fails part-way (here: the file size limit) keeps the old file whole and leaves
    // no partial file behind.
    void failedWriteKeepsTheOldFile()
    {
        // Twenty rules make the export larger than the 256-byte limit applied below.
        for (int i = 0; i < 20; ++i)
            SortingRule::create(QStringLiteral("keyword %1").arg(i), QStringLiteral("pdf"),
                                QStringLiteral("/srv/destination"), i);
        QTemporaryDir folder;
        const QString path = TestEnvironment::write_file(folder.filePath(QStringLiteral("rules.json")), "old content");

        // The limit applies only while the export runs inside the lambda.
        TestEnvironment::with_file_size_limit(256, [&] { run(QStringLiteral("export_rules"), path); });

        expect_box(window, MessageBox::Kind::Critical, QStringLiteral("Export Rules"),
                   QStringLiteral("Cannot write %1: File too large").arg(path));
        // The earlier file is untouched, so the export did not write over it in place.
        QCOMPARE(read_file(path), QByteArray("old content"));
        // Hidden files are listed too, so a leftover temporary file from the failed write would
        // show up.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("rules.json")}));
    }

    // Runs last: it takes the rule table away for a moment.
    void unreadableDatabaseWritesNoFile()
    {
        const QString path = file(QStringLiteral("unread.json"));
        // With the table gone, reading the rules fails before any file is written.
        Database::connection().run(QStringLiteral("DROP TABLE \"sortingrule\""));
        run(QStringLiteral("export_rules"), path);
        // The tables are recreated before any check, so a failing check still leaves the database
        // usable.
        Database::open_and_create_tables();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().title, QStringLiteral("Export Rules"));
        QVERIFY2(MessageBox::last().text.startsWith(QLatin1String("Cannot read the program database: "))
                     && MessageBox::last().text.contains(QLatin1String("no such table")),
                 qPrintable(MessageBox::last().text));
        // A database error must create no export file at all.
        QVERIFY(!QFileInfo::exists(path));
    }
};

// Builds the application object and runs every slot of the test class in order.
QTEST_MAIN(TestExchangeCommands)
#include "TestExchangeCommands.moc"
