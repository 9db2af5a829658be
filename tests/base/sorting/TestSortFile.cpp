/*
 * Drives the file sorter end to end against a freshly cleared program database, a temporary base
 * folder and a watch folder below it, then checks both the files on disk and what was reported.
 * Every diagnostic line passes through one observer installed for the whole case. The observer
 * appends the line to `sequence` and then calls the test's `on_line`, so a test can act at an
 * exact moment of a sort, such as taking a database lock or removing a file. The notifier lambda
 * appends "NOTIFY n" to the same list. Rules are stored through SortingRule before an EventHandler
 * is built, and each test inspects the Log entries, the journals and the folders afterwards.
 * init() resets the database, folders, recorded lines and SafeMove hooks before every test, so no
 * test's state reaches the next.
 */
#include "DatabaseHolder.h"
#include "TestEnvironment.h"
#include "VerifyThrowsException.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Locations.h"
#include "logs/ExchangeReader.h"
#include "sorting/EventHandler.h"
#include "sorting/FileAccessError.h"
#include "sorting/RulePreview.h"
#include "sorting/SortPlanner.h"
#include "store/ActionIntent.h"
#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One rule row for the data-driven tests, written as a brace list such as {keyword, type,
// destination, priority}; members left out keep priority 0 and enabled true, which the rows rely
// on when they omit them.
struct Rule
{
    QString keyword;
    QString file_type;
    QString destination;  // "{b}" stands for the test's base folder
    int priority = 0;
    bool enabled = true;
};
using Rules = QVector<Rule>;

}  // namespace

// Registers the vector type with Qt's meta-type system, which QTest::addColumn<Rules> and QFETCH
// need to carry it through a data row.
Q_DECLARE_METATYPE(Rules)

// Sorting single files and the sort pass against a real program database and real folders. The
// diagnostic lines and the notifications are recorded in one sequence, so their order shows.
class TestSortFile : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Removed with its contents when the test object is destroyed; init() runs
    // TestEnvironment::remove_tree on its path before every test instead of making a new one.
    QTemporaryDir base_dir;
    // Path of base_dir, set once in initTestCase; the "{b}" placeholder and every expected path
    // are built from it.
    QString base;
    // Set by init() to base + "/watch" and made anew before every test; the folder most
    // EventHandlers here are given.
    QString watch;
    QStringList sequence;  // "INFO text", "ERROR text", "DEBUG text", "NOTIFY n" (n entries stored)
    // Count of notifier calls since init(); sortFile compares it with the number of expected
    // steps.
    int notifications = 0;
    std::function<void(const QString &)> on_line;  // a test's own reaction to a diagnostic line

    // Replaces every "{b}" with the base path, e.g. "{b}/Docs" becomes base + "/Docs"; text
    // without the placeholder is returned unchanged, which keeps relative destinations such as
    // "Documents/PDF" relative.
    QString expand(QString text) const { return text.replace(QStringLiteral("{b}"), base); }

    // Returns the callback handed to each EventHandler; each call records how many Log entries are
    // stored at that moment, so a "NOTIFY 2" right after a step shows that two entries existed
    // when it was sent.
    std::function<void()> notifier()
    {
        return [this] {
            ++notifications;
            sequence << QStringLiteral("NOTIFY %1").arg(Log::all().size());
        };
    }

    // Messages of the stored Log entries whose title equals `title`, in the order Log::all() gives
    // them; tests use it with "File Sorted" and "File Sorting Activity".
    static QStringList entries(const QString &title)
    {
        QStringList found;
        for (const Log &entry : Log::all()) {
            if (entry.title == title)
                found << entry.message;
        }
        return found;
    }

    // Every stored entry as "title | message | file_size", so a single comparison covers all three
    // fields and the count; sortFile expects, e.g., "File Sorted | File …/a.txt sorted. | 14" for
    // the 14-byte content "a.txt contents".
    static QStringList all_entries()
    {
        QStringList found;
        for (const Log &entry : Log::all())
            found << entry.title + QStringLiteral(" | ") + entry.message + QStringLiteral(" | ")
                    + QString::number(entry.file_size);
        return found;
    }

    // "(?<g1>)(?<g2>)...", `count` named groups.
    static QString named_groups(int count)
    {
        QString keyword;
        // Each group is empty, so the keyword matches every name and only its group count matters;
        // count 101 gives 9×7 + 90×8 + 2×9 = 801 characters, under the 1000-character limit, so
        // the group limit is what refuses it.
        for (int i = 1; i <= count; ++i)
            keyword += QStringLiteral("(?<g%1>)").arg(i);
        return keyword;
    }

    // Stores each rule in order through SortingRule::create, passing its destination through
    // `destination` first; creation order matters because rules of equal priority are expected to
    // be tried in the order they were made.
    static void make_rules(const Rules &rules, const std::function<QString(const QString &)> &destination)
    {
        for (const Rule &rule : rules)
            SortingRule::create(rule.keyword, rule.file_type, destination(rule.destination), rule.priority,
                                rule.enabled);
    }

    // Runs `work` on a thread of its own, so it has a connection of its own, as the GUI has.
    static void on_other_connection(const std::function<void()> &work)
    {
        // QThread::create runs `work` once the thread starts; QScopedPointer deletes the thread
        // when this helper returns, after wait() has let it finish.
        QScopedPointer<QThread> thread(QThread::create(work));
        thread->start();
        // Waiting here means the other connection's change is committed before the caller's next
        // sort_file call, which is what the rule-reading tests depend on.
        QVERIFY(thread->wait(10000));
    }

private slots:
    // Runs once before all tests: checks the temporary folder could be made and installs the one
    // observer that records every diagnostic line.
    void initTestCase()
    {
        QVERIFY(base_dir.isValid());
        base = base_dir.path();
        // The observer stays installed until cleanupTestCase, across every test; it records the
        // line before calling on_line, so a reaction that inspects `sequence` already finds the
        // line that triggered it.
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            const char *name = DiagnosticLog::level_name(level);
            sequence << QString::fromLatin1(name) + QLatin1Char(' ') + message;
            if (on_line)
                on_line(message);
        });
    }

    // Removes the observer, whose lambda refers to this object, before the object goes away.
    void cleanupTestCase() { DiagnosticLog::set_observer({}); }

    // Runs before every test. The tree under base is removed first and the watch folder made
    // afterwards, so every test starts with an empty watch folder, no rules, no Log entries and no
    // recorded lines.
    void init()
    {
        TestEnvironment::clear_database();
        TestEnvironment::remove_tree(base);
        watch = base + QStringLiteral("/watch");
        QVERIFY(QDir().mkpath(watch));
        sequence.clear();
        notifications = 0;
        on_line = {};
        // Hooks set by one test, such as a copy-finished action or a folder treated as remote,
        // would otherwise act on the next test's moves.
        SafeMove::set_copy_finished_hook({});
        SafeMove::set_remote_folder_for_tests({});
    }

    // Each row sorts one file named file_name from the watch folder, with the given rules and
    // folders present. It expects exactly the listed diagnostic lines after the attempt line and
    // expects the file to end at ends_at, all with "{b}" standing for base.
    void sortFile_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QStringList>("existing");  // below the base folder; a trailing "/" makes a folder
        QTest::addColumn<QStringList>("steps");     // the lines after "Attempting to sort file"
        QTest::addColumn<QString>("ends_at");       // below the base folder

        const QString docs = QStringLiteral("{b}/Docs");
        const QStringList docs_exist{QStringLiteral("Docs/")};
        // Builds the single line of a successful move; "{b}" is left in so sortFile can expand it,
        // e.g. moved("a.txt", "Docs/a.txt") gives "INFO Successfully moved {b}/watch/a.txt to
        // {b}/Docs/a.txt".
        const auto moved = [](const QString &name, const QString &to) {
            return QStringList{QStringLiteral("INFO Successfully moved {b}/watch/%1 to {b}/%2").arg(name, to)};
        };

        // The keyword "*" matches any name, as every row that uses it shows; the extension "PDF"
        // still matches the lower-case type "pdf".
        QTest::newRow("upper-case extension")
            << QStringLiteral("Report.PDF") << Rules{{QStringLiteral("*"), QStringLiteral("pdf"), docs}} << docs_exist
            << moved(QStringLiteral("Report.PDF"), QStringLiteral("Docs/Report.PDF"))
            << QStringLiteral("Docs/Report.PDF");
        // A rule's type is not lowered the way the extension is: "PDF" matches nothing, so with no
        // other rule the file stays and no line follows the attempt.
        QTest::newRow("capitalised file type never matches")
            << QStringLiteral("Report.PDF") << Rules{{QStringLiteral("*"), QStringLiteral("PDF"), docs}} << docs_exist
            << QStringList() << QStringLiteral("watch/Report.PDF");
        // The type is compared without its dot, so ".pdf" matches nothing.
        QTest::newRow("file type with a dot never matches")
            << QStringLiteral("Report.pdf") << Rules{{QStringLiteral("*"), QStringLiteral(".pdf"), docs}} << docs_exist
            << QStringList() << QStringLiteral("watch/Report.pdf");
        // Only the text after the last dot counts: "archive.tar.gz" has type "gz", so the first
        // rule (same priority, made first) fails on type and the second one sends the file to
        // Docs.
        QTest::newRow("last extension only")
            << QStringLiteral("archive.tar.gz")
            << Rules{{QStringLiteral("*"), QStringLiteral("tar.gz"), QStringLiteral("{b}/Tar")},
                     {QStringLiteral("*"), QStringLiteral("gz"), docs}}
            << docs_exist << moved(QStringLiteral("archive.tar.gz"), QStringLiteral("Docs/archive.tar.gz"))
            << QStringLiteral("Docs/archive.tar.gz");
        // A leading dot does not hide a later extension: ".config.json" has type "json", so the
        // empty-type rule made first does not match it.
        QTest::newRow("hidden name with extension")
            << QStringLiteral(".config.json")
            << Rules{{QStringLiteral("*"), QStringLiteral(""), QStringLiteral("{b}/None")},
                     {QStringLiteral("*"), QStringLiteral("json"), docs}}
            << docs_exist << moved(QStringLiteral(".config.json"), QStringLiteral("Docs/.config.json"))
            << QStringLiteral("Docs/.config.json");
        // A name without a dot has the empty type, which matches the second rule and not "txt".
        QTest::newRow("no dot: empty type")
            << QStringLiteral("notes")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Txt")},
                     {QStringLiteral("*"), QStringLiteral(""), docs}}
            << docs_exist << moved(QStringLiteral("notes"), QStringLiteral("Docs/notes"))
            << QStringLiteral("Docs/notes");
        // The dot is the last character, so the text after it is empty and the empty type matches.
        QTest::newRow("trailing dot: empty type")
            << QStringLiteral("memo.") << Rules{{QStringLiteral("*"), QStringLiteral(""), docs}} << docs_exist
            << moved(QStringLiteral("memo."), QStringLiteral("Docs/memo.")) << QStringLiteral("Docs/memo.");
        // Unlike ".config.json", a name whose only dot is its first character counts as having no
        // extension: ".profile" has the empty type, not "profile".
        QTest::newRow("leading dot only: empty type")
            << QStringLiteral(".profile")
            << Rules{{QStringLiteral("*"), QStringLiteral("profile"), QStringLiteral("{b}/P")},
                     {QStringLiteral("*"), QStringLiteral(""), docs}}
            << docs_exist << moved(QStringLiteral(".profile"), QStringLiteral("Docs/.profile"))
            << QStringLiteral("Docs/.profile");
        // The empty type is an exact match, not a wildcard: "a.txt" has type "txt", so the only
        // rule fails and the file stays.
        QTest::newRow("empty type does not match an extension")
            << QStringLiteral("a.txt") << Rules{{QStringLiteral("*"), QStringLiteral(""), docs}} << docs_exist
            << QStringList() << QStringLiteral("watch/a.txt");
        // The type "all" matches any extension, including none.
        QTest::newRow("all matches a name without extension")
            << QStringLiteral("notes") << Rules{{QStringLiteral("*"), QStringLiteral("all"), docs}} << docs_exist
            << moved(QStringLiteral("notes"), QStringLiteral("Docs/notes")) << QStringLiteral("Docs/notes");
        // Any keyword other than "*" is compiled as an expression, and "*.pdf" fails to compile.
        // The failure is reported as an ERROR line quoting the expression engine's own message,
        // the rule is passed over, and the priority 1 rule still moves the file.
        QTest::newRow("shell wildcard is an invalid expression")
            << QStringLiteral("Report.pdf")
            << Rules{{QStringLiteral("*.pdf"), QStringLiteral("pdf"), QStringLiteral("{b}/Bad"), 0},
                     {QStringLiteral("*"), QStringLiteral("pdf"), docs, 1}}
            << docs_exist
            << (QStringList{QStringLiteral("ERROR Regex error with keyword *.pdf for file {b}/watch/Report.pdf: "
                                           "quantifier does not follow a repeatable item")}
                << moved(QStringLiteral("Report.pdf"), QStringLiteral("Docs/Report.pdf")))
            << "Docs/Report.pdf";
        // The expression is compiled before the type is compared: "doc" would not match a ".pdf"
        // file, yet the error is still reported, and with no other rule the file stays.
        QTest::newRow("invalid expression reported before the type test")
            << QStringLiteral("Report.pdf") << Rules{{QStringLiteral("(unclosed"), QStringLiteral("doc"), docs}}
            << docs_exist
            << QStringList{QStringLiteral("ERROR Regex error with keyword (unclosed for file {b}/watch/Report.pdf: "
                                          "missing closing parenthesis")}
            << "watch/Report.pdf";
        // A keyword stored before such keywords were refused is never searched in PCRE2's
        // interpreter, whose steps cost far more: its rule fails as an invalid one does.
        const auto too_costly = [&](const char *row, const QString &keyword, const QString &why) {
            // Each such row gives the refused keyword priority 0 and a plain "*" rule priority 1,
            // so the expected steps are one ERROR line naming the reason and then the move to
            // Docs.
            QTest::newRow(row) << QStringLiteral("Report.pdf")
                               << Rules{{keyword, QStringLiteral("pdf"), QStringLiteral("{b}/Bad"), 0},
                                        {QStringLiteral("*"), QStringLiteral("pdf"), docs, 1}}
                               << docs_exist
                               << (QStringList{QStringLiteral("ERROR Regex error with keyword %1 for file "
                                                              "{b}/watch/Report.pdf: %2")
                                                   .arg(keyword, why)}
                                   << moved(QStringLiteral("Report.pdf"), QStringLiteral("Docs/Report.pdf")))
                               << "Docs/Report.pdf";
        };
        // Six thousand copies of "(a?)" make 24000 characters, over the 1000-character limit; the
        // length is the reason reported, not the group count.
        too_costly("groups beyond machine code", QStringLiteral("(a?)").repeated(6000),
                   QStringLiteral("it is longer than 1000 characters"));
        // 101 copies of "(a?)" are only 404 characters, so the group count, over 100, is what
        // refuses it.
        too_costly("101 groups", QStringLiteral("(a?)").repeated(101), QStringLiteral("it has more than 100 groups"));
        // Named groups count the same as numbered ones: named_groups(101) is 801 characters with
        // 101 groups.
        too_costly("101 named groups", named_groups(101), QStringLiteral("it has more than 100 groups"));
        // A keyword that asks the engine itself to skip machine-code compilation is refused, and
        // the reason quotes that request.
        too_costly("no machine code asked for", QStringLiteral("(*NO_JIT)report"),
                   QStringLiteral("it cannot be compiled to machine code (it turns that off with (*NO_JIT))"));
        // The boundary case: exactly 100 groups in 405 characters are allowed. Since every "(r?)"
        // may match empty, the keyword still finds "eport" in "Report.pdf".
        QTest::newRow("a hundred groups are searched")
            << QStringLiteral("Report.pdf")
            << Rules{{QStringLiteral("(r?)").repeated(100) + QStringLiteral("eport"), QStringLiteral("pdf"), docs}}
            << docs_exist << moved(QStringLiteral("Report.pdf"), QStringLiteral("Docs/Report.pdf"))
            << QStringLiteral("Docs/Report.pdf");
        // The keyword is searched anywhere in the name and without regard to case: "invoice" finds
        // "Invoice" in the middle.
        QTest::newRow("keyword anywhere, any case")
            << QStringLiteral("2024_Invoice_March.xlsx")
            << Rules{{QStringLiteral("invoice"), QStringLiteral("xlsx"), docs}} << docs_exist
            << moved(QStringLiteral("2024_Invoice_March.xlsx"), QStringLiteral("Docs/2024_Invoice_March.xlsx"))
            << QStringLiteral("Docs/2024_Invoice_March.xlsx");
        // Anchors keep their meaning: "^inv" matches because the name starts with "INV", case
        // aside.
        QTest::newRow("anchored keyword at the start")
            << QStringLiteral("INVOICE_7.pdf") << Rules{{QStringLiteral("^inv"), QStringLiteral("pdf"), docs}}
            << docs_exist << moved(QStringLiteral("INVOICE_7.pdf"), QStringLiteral("Docs/INVOICE_7.pdf"))
            << QStringLiteral("Docs/INVOICE_7.pdf");
        // Here "inv" occurs only after "my_", so the anchored keyword fails and the file stays.
        QTest::newRow("anchored keyword elsewhere")
            << QStringLiteral("my_invoice.pdf") << Rules{{QStringLiteral("^inv"), QStringLiteral("pdf"), docs}}
            << docs_exist << QStringList() << "watch/my_invoice.pdf";
        // Case folding covers letters outside ASCII: the lower-case keyword matches the capitals
        // of the name.
        QTest::newRow("case folding beyond ASCII")
            << QStringLiteral("ÉTÉ_Ωmega.jpg") << Rules{{QStringLiteral("été_ω"), QStringLiteral("jpg"), docs}}
            << docs_exist << moved(QStringLiteral("ÉTÉ_Ωmega.jpg"), QStringLiteral("Docs/ÉTÉ_Ωmega.jpg"))
            << QStringLiteral("Docs/ÉTÉ_Ωmega.jpg");
        // The same word in two Unicode forms: one precomposed accented letter, or a plain "e"
        // followed by a combining accent.
        const QString composed = QStringLiteral("caf\u00e9");
        const QString decomposed = QStringLiteral("cafe\u0301");
        // The keyword and name are expected to match across the two forms; the move line and the
        // final path keep the name's own decomposed form.
        QTest::newRow("composed keyword, decomposed name")
            << decomposed + QStringLiteral("_menu.txt") << Rules{{composed, QStringLiteral("txt"), docs}} << docs_exist
            << moved(decomposed + QStringLiteral("_menu.txt"),
                     QStringLiteral("Docs/") + decomposed + QStringLiteral("_menu.txt"))
            << QStringLiteral("Docs/") + decomposed + QStringLiteral("_menu.txt");
        // The anchor and the trailing "_" make the whole keyword line up with the start of the
        // composed name, so the accented letter itself must match across the forms.
        QTest::newRow("decomposed keyword, composed name")
            << composed + QStringLiteral("_menu.txt")
            << Rules{{QStringLiteral("^") + decomposed + QStringLiteral("_"), QStringLiteral("txt"), docs}}
            << docs_exist
            << moved(composed + QStringLiteral("_menu.txt"),
                     QStringLiteral("Docs/") + composed + QStringLiteral("_menu.txt"))
            << QStringLiteral("Docs/") + composed + QStringLiteral("_menu.txt");
        // Only the file name is searched: "watch" appears in the folder path yet does not match.
        QTest::newRow("keyword is not searched in the folder")
            << QStringLiteral("a.txt") << Rules{{QStringLiteral("watch"), QStringLiteral("txt"), docs}} << docs_exist
            << QStringList() << QStringLiteral("watch/a.txt");
        // An empty expression matches at the start of any name.
        QTest::newRow("empty keyword matches every name")
            << QStringLiteral("a.txt") << Rules{{QStringLiteral(""), QStringLiteral("txt"), docs}} << docs_exist
            << moved(QStringLiteral("a.txt"), QStringLiteral("Docs/a.txt")) << QStringLiteral("Docs/a.txt");
        // Rules are tried from the lowest priority number up, negative ones included: -1 beats 0
        // and 5 whatever the order of creation.
        QTest::newRow("lowest priority number first")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Five"), 5},
                     {QStringLiteral("*"), QStringLiteral("txt"), docs, -1},
                     {QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Zero"), 0}}
            << docs_exist << moved(QStringLiteral("a.txt"), QStringLiteral("Docs/a.txt"))
            << QStringLiteral("Docs/a.txt");
        // With equal priorities the rule created first wins, and the second rule's folder is never
        // made.
        QTest::newRow("equal priority: first made first")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), docs, 3},
                     {QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Later"), 3}}
            << docs_exist << moved(QStringLiteral("a.txt"), QStringLiteral("Docs/a.txt"))
            << QStringLiteral("Docs/a.txt");
        // A disabled rule is skipped even though its priority, 0, would come first.
        QTest::newRow("disabled rule never tried")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Off"), 0, false},
                     {QStringLiteral("*"), QStringLiteral("txt"), docs, 1}}
            << docs_exist << moved(QStringLiteral("a.txt"), QStringLiteral("Docs/a.txt"))
            << QStringLiteral("Docs/a.txt");
        // "Blocked" is created as a plain file (no trailing "/"), so the move into it fails. The
        // rule that matched first still decides, and the Docs rule of priority 2 is not tried.
        // Only the move failure is reported, not a failed folder creation.
        QTest::newRow("first match decides although its move fails")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Blocked"), 1},
                     {QStringLiteral("*"), QStringLiteral("txt"), docs, 2}}
            << QStringList{QStringLiteral("Docs/"), QStringLiteral("Blocked")}
            << QStringList{QStringLiteral(
                   "ERROR Failed to move {b}/watch/a.txt to {b}/Blocked/a.txt. Error: Not a directory")}
            << "watch/a.txt";
        // A taken name gets "_n" before its extension, counting up past every taken one: a.txt and
        // a_1.txt exist, so the file becomes a_2.txt.
        QTest::newRow("taken names counted on")
            << QStringLiteral("a.txt") << Rules{{QStringLiteral("*"), QStringLiteral("txt"), docs}}
            << QStringList{QStringLiteral("Docs/a.txt"), QStringLiteral("Docs/a_1.txt")}
            << moved(QStringLiteral("a.txt"), QStringLiteral("Docs/a_2.txt")) << QStringLiteral("Docs/a_2.txt");
        // Without an extension the suffix is simply appended.
        QTest::newRow("taken name without extension")
            << QStringLiteral("README") << Rules{{QStringLiteral("*"), QStringLiteral(""), docs}}
            << QStringList{QStringLiteral("Docs/README")}
            << moved(QStringLiteral("README"), QStringLiteral("Docs/README_1")) << QStringLiteral("Docs/README_1");
        // The suffix goes before the last extension only: archive.tar_1.gz.
        QTest::newRow("taken name with two extensions")
            << QStringLiteral("archive.tar.gz") << Rules{{QStringLiteral("*"), QStringLiteral("gz"), docs}}
            << QStringList{QStringLiteral("Docs/archive.tar.gz")}
            << moved(QStringLiteral("archive.tar.gz"), QStringLiteral("Docs/archive.tar_1.gz"))
            << QStringLiteral("Docs/archive.tar_1.gz");
        // A leading dot is not an extension, so the suffix goes at the end: .profile_1.
        QTest::newRow("taken hidden name")
            << QStringLiteral(".profile") << Rules{{QStringLiteral("*"), QStringLiteral(""), docs}}
            << QStringList{QStringLiteral("Docs/.profile")}
            << moved(QStringLiteral(".profile"), QStringLiteral("Docs/.profile_1"))
            << QStringLiteral("Docs/.profile_1");
        // The empty extension after the trailing dot is kept: memo_1.
        QTest::newRow("taken name with trailing dot")
            << QStringLiteral("memo.") << Rules{{QStringLiteral("*"), QStringLiteral(""), docs}}
            << QStringList{QStringLiteral("Docs/memo.")}
            << moved(QStringLiteral("memo."), QStringLiteral("Docs/memo_1.")) << QStringLiteral("Docs/memo_1.");
        // A folder with the file's name counts as taken just as a file does.
        QTest::newRow("taken by a folder")
            << QStringLiteral("a.txt") << Rules{{QStringLiteral("*"), QStringLiteral("txt"), docs}}
            << QStringList{QStringLiteral("Docs/a.txt/")}
            << moved(QStringLiteral("a.txt"), QStringLiteral("Docs/a_1.txt")) << QStringLiteral("Docs/a_1.txt");
        // A trailing separator is expected to make no difference to the target path.
        QTest::newRow("destination ending with a separator")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Docs/")}} << docs_exist
            << moved(QStringLiteral("a.txt"), QStringLiteral("Docs/a.txt")) << "Docs/a.txt";
        // The destination is made with all missing parents, and its creation is reported as a step
        // of its own before the move.
        QTest::newRow("missing destination made with parents")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/New/Deeper")}} << QStringList()
            << (QStringList{QStringLiteral("INFO Created destination directory: {b}/New/Deeper")}
                << moved(QStringLiteral("a.txt"), QStringLiteral("New/Deeper/a.txt")))
            << "New/Deeper/a.txt";
        // An empty destination is reported as a failure to create the folder named "."; the file
        // stays.
        QTest::newRow("empty destination")
            << QStringLiteral("a.txt") << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("")}}
            << QStringList()
            << QStringList{QStringLiteral("ERROR Failed to create destination directory: . Error: Invalid argument")}
            << "watch/a.txt";
        // Here the folder to create lies below a plain file, so the failure is reported at
        // creation time. In "first match decides" the destination itself is the file, so the
        // failure comes at the move instead.
        QTest::newRow("destination below a file")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/Blocked/Sub"), 1},
                     {QStringLiteral("*"), QStringLiteral("txt"), docs, 2}}
            << QStringList{QStringLiteral("Docs/"), QStringLiteral("Blocked")}
            << QStringList{QStringLiteral(
                   "ERROR Failed to create destination directory: {b}/Blocked/Sub. Error: Not a directory")}
            << "watch/a.txt";
        // With no rule at all nothing follows the attempt line, and the file stays.
        QTest::newRow("no rules") << "a.txt" << Rules() << QStringList() << QStringList() << "watch/a.txt";
        // Template for the line of a file whose destination resolves to its own folder; %1 is the
        // destination as written in the rule.
        const QString stays = QStringLiteral("INFO File {b}/watch/a.txt already lies in its destination folder %1; it "
                                             "stays where it is.");
        // The file is left in place and reported, and the later Docs rule is not tried.
        QTest::newRow("destination is the file's own folder")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/watch"), 1},
                     {QStringLiteral("*"), QStringLiteral("txt"), docs, 2}}
            << docs_exist << QStringList{stays.arg(QStringLiteral("{b}/watch"))} << QStringLiteral("watch/a.txt");
        // The destination is compared after resolving "..", yet the line quotes the rule's text as
        // written.
        QTest::newRow("destination is the file's own folder by another path")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/watch/../watch/")}}
            << QStringList() << QStringList{stays.arg(QStringLiteral("{b}/watch/../watch/"))}
            << QStringLiteral("watch/a.txt");
        // Template for destinations that are not absolute paths. They are refused when the move is
        // made, and nothing is created relative to the working folder, which sortFile checks.
        const QString relative = QStringLiteral("ERROR Failed to move {b}/watch/a.txt to %1. Error: The destination "
                                                "folder is not an absolute path");
        QTest::newRow("relative destination")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("Documents/PDF")}} << QStringList()
            << QStringList{relative.arg(QStringLiteral("Documents/PDF"))} << QStringLiteral("watch/a.txt");
        // A "~" is not expanded to the home folder; it is refused like any relative path.
        QTest::newRow("destination in the home folder's shorthand")
            << QStringLiteral("a.txt")
            << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("~/Documents")}} << QStringList()
            << QStringList{relative.arg(QStringLiteral("~/Documents"))} << QStringLiteral("watch/a.txt");
        const QString longest = QString(251, QLatin1Char('x')) + QStringLiteral(".txt");  // 255 bytes
        // The free name must fit the same 255 bytes: adding "_1" to the 251-character stem would
        // give 257 bytes, so the stem is cut to 249 characters, giving 249 + 2 + 4 = 255.
        QTest::newRow("free name of a longest name is shortened")
            << longest << Rules{{QStringLiteral("*"), QStringLiteral("txt"), docs}}
            << QStringList{QStringLiteral("Docs/") + longest}
            << moved(longest, QStringLiteral("Docs/") + QString(249, QLatin1Char('x')) + QStringLiteral("_1.txt"))
            << QStringLiteral("Docs/") + QString(249, QLatin1Char('x')) + QStringLiteral("_1.txt");
        const QString accented = QString(125, QChar(0xE9)) + QStringLiteral("x.txt");  // 255 bytes in UTF-8
        // Each é takes 2 bytes in UTF-8, so the stem of 125 é plus "x" is 251 bytes and must
        // shrink to 249 to make room for "_1". Dropping "x" leaves 250, still too long, and the
        // next cut removes a whole é rather than half of it, leaving 248 bytes and a 254-byte
        // name.
        QTest::newRow("shortened on a character boundary")
            << accented << Rules{{QStringLiteral("*"), QStringLiteral("txt"), docs}}
            << QStringList{QStringLiteral("Docs/") + accented}
            << moved(accented, QStringLiteral("Docs/") + QString(124, QChar(0xE9)) + QStringLiteral("_1.txt"))
            << QStringLiteral("Docs/") + QString(124, QChar(0xE9)) + QStringLiteral("_1.txt");
        const QString long_extension = QStringLiteral("a.") + QString(253, QLatin1Char('e'));  // 255 bytes
        // When the stem is a single "a", the extension is cut instead: "a_1." takes 4 bytes, so
        // the 253 "e" of the extension become 251, giving 255 bytes. The type "all" is used
        // because the extension itself is long.
        QTest::newRow("free name of a name that is almost all extension")
            << long_extension << Rules{{QStringLiteral("*"), QStringLiteral("all"), docs}}
            << QStringList{QStringLiteral("Docs/") + long_extension}
            << moved(long_extension, QStringLiteral("Docs/a_1.") + QString(251, QLatin1Char('e')))
            << QStringLiteral("Docs/a_1.") + QString(251, QLatin1Char('e'));
        // 255 "n" with no dot: the whole name is the stem, cut to 253 so that "_1" fits.
        const QString no_dot = QString(255, QLatin1Char('n'));
        QTest::newRow("free name of a longest name without a dot")
            << no_dot << Rules{{QStringLiteral("*"), QStringLiteral(""), docs}}
            << QStringList{QStringLiteral("Docs/") + no_dot}
            << moved(no_dot, QStringLiteral("Docs/") + QString(253, QLatin1Char('n')) + QStringLiteral("_1"))
            << QStringLiteral("Docs/") + QString(253, QLatin1Char('n')) + QStringLiteral("_1");
        const QString accented_extension =
            QStringLiteral("a.") + QString(126, QChar(0xE9)) + QStringLiteral("e");  // 255 bytes
        // The extension of 126 é (252 bytes) plus "e" is 253 bytes and must fit in 251 after
        // "a_1.". Dropping "e" leaves 252, so a whole é goes too, giving 125 é (250 bytes) and a
        // 254-byte name.
        QTest::newRow("extension cut on a character boundary")
            << accented_extension << Rules{{QStringLiteral("*"), QStringLiteral("all"), docs}}
            << QStringList{QStringLiteral("Docs/") + accented_extension}
            << moved(accented_extension, QStringLiteral("Docs/a_1.") + QString(125, QChar(0xE9)))
            << QStringLiteral("Docs/a_1.") + QString(125, QChar(0xE9));
        // With both the name and its first shortened free name taken, the counter goes on to 2
        // with the same cut, so shortened names are checked for being taken like any other.
        QTest::newRow("free names after a shortened one")
            << long_extension << Rules{{QStringLiteral("*"), QStringLiteral("all"), docs}}
            << QStringList{QStringLiteral("Docs/") + long_extension,
                           QStringLiteral("Docs/a_1.") + QString(251, QLatin1Char('e'))}
            << moved(long_extension, QStringLiteral("Docs/a_2.") + QString(251, QLatin1Char('e')))
            << QStringLiteral("Docs/a_2.") + QString(251, QLatin1Char('e'));
        // A path longer than the system takes can't be looked up: that is a failure, not a free name.
        QString deep = QStringLiteral("Deep");
        // Sixteen levels of 250-character folders make "Deep" plus 16 × 251 = 4020 characters
        // below base. With the 234-character file name the full target path passes the system's
        // limit, though each single name is short enough.
        for (int i = 0; i < 16; ++i)
            deep += QLatin1Char('/') + QString(250, QLatin1Char('d'));
        const QString beyond = QString(230, QLatin1Char('z')) + QStringLiteral(".txt");
        // The row expects the failure text "File name too long" and the file left in the watch
        // folder, rather than a free name chosen for a path that could not be checked.
        QTest::newRow("path too long to look up")
            << beyond << Rules{{QStringLiteral("*"), QStringLiteral("txt"), QStringLiteral("{b}/") + deep}}
            << QStringList{deep + QStringLiteral("/")}
            << QStringList{QStringLiteral("ERROR Failed to move {b}/watch/%1 to {b}/%2/%1. Error: File name too long")
                               .arg(beyond, deep)}
            << QStringLiteral("watch/") + beyond;
    }

    // Writes the existing items and the source file, stores the rules, asks the planner for its
    // decision, then sorts the file. It checks that the decision, lines, entries, notifications
    // and files all agree with the row.
    void sortFile()
    {
        QFETCH(QString, file_name);
        QFETCH(Rules, rules);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, steps);
        QFETCH(QString, ends_at);

        // A path ending in "/" is made as a folder; any other is a file holding "there before",
        // which the end of the test checks was neither replaced nor moved.
        for (const QString &path : existing) {
            if (path.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(base + QLatin1Char('/') + path));
            else
                TestEnvironment::write_file(base + QLatin1Char('/') + path, "there before");
        }
        // The content is unique to the row, and its size is what the "File Sorted" entry is
        // expected to record; e.g. "a.txt contents" is 14 bytes.
        const QByteArray content = file_name.toUtf8() + " contents";
        const QString src_path = TestEnvironment::write_file(watch + QLatin1Char('/') + file_name, content);
        // Rules are stored after the files exist, with "{b}" in their destinations expanded to
        // base.
        make_rules(rules, [this](const QString &destination) { return expand(destination); });

        // The preview's decision, made first, touches nothing and names the path the sort then gives.
        const Path planned = Path::from_text(src_path);
        // The planner is built from the current configuration and given the file's facts; this
        // runs before any EventHandler exists.
        const SortDecision decision = SortPlanner(SortSettings::from_config())
                                          .decide(SortPlanner::facts_of(planned, SortPlanner::state_of(planned)));
        // Checks that planning touched nothing: no line was logged, no entry stored, and the
        // source is still in place.
        QCOMPARE(sequence, QStringList());
        QVERIFY(Log::all().isEmpty());
        QVERIFY(QFileInfo::exists(src_path));

        EventHandler handler(watch, notifier());
        // Drops any line logged while the handler was built, so `sequence` starts with the attempt
        // line.
        sequence.clear();
        handler.sort_file(Path::from_text(src_path));
        const QString final_path = base + QLatin1Char('/') + ends_at;
        // If the file was expected to move, the planner must have decided a move to exactly the
        // path where it ended, free-name suffix and shortening included.
        if (final_path != src_path) {
            QCOMPARE(decision.verdict, SortDecision::Verdict::Move);
            QCOMPARE(decision.target.text(), final_path);
        } else {
            // Left: no move was decided, or the one decided fails as the sort reports.
            QVERIFY(decision.verdict != SortDecision::Verdict::Move
                    || !steps.filter(QStringLiteral("Failed to")).isEmpty());
        }
        // The planner reports a destination problem exactly in the rows whose steps include a
        // failed folder creation, such as "empty destination" and "destination below a file".
        QCOMPARE(!decision.destination_problem.isEmpty(),
                 !steps.filter(QStringLiteral("Failed to create destination")).isEmpty());
        // It reports a target problem, with the same "File name too long" text, only in the
        // over-long path row.
        QCOMPARE(decision.target_problem,
                 steps.filter(QStringLiteral("File name too long")).isEmpty() ? QString()
                                                                              : QStringLiteral("File name too long"));
        // The planner collects keyword errors without logging them; they must equal the ERROR
        // steps with "{b}" expanded and the leading level word cut off by section(' ', 1).
        QStringList keyword_errors;
        for (const QString &step : steps.filter(QStringLiteral("ERROR Regex error")))
            keyword_errors << expand(step).section(QLatin1Char(' '), 1);
        QCOMPARE(decision.keyword_errors, keyword_errors);

        // Each step: its line, its entry stored, then the notification.
        QStringList expected_sequence{QStringLiteral("INFO Attempting to sort file: ") + src_path};
        // The "File Sorted" entry is stored first and has no notification of its own in the
        // expected sequence; each step then adds one "File Sorting Activity" entry with size 0.
        QStringList expected_entries{
            QStringLiteral("File Sorted | File %1 sorted. | %2").arg(src_path).arg(content.size())};
        for (const QString &step : steps) {
            // NOTIFY carries the entry count after the step's entry is stored, computed before the
            // append as size() + 1: with one step the sequence is the attempt line, the step, then
            // "NOTIFY 2".
            expected_sequence << expand(step) << QStringLiteral("NOTIFY %1").arg(expected_entries.size() + 1);
            expected_entries << QStringLiteral("File Sorting Activity | ") + expand(step).section(QLatin1Char(' '), 1)
                    + QStringLiteral(" | 0");
        }
        // An exact comparison: no extra line, and line, entry and notification in that order for
        // every step.
        QCOMPARE(sequence, expected_sequence);
        QCOMPARE(all_entries(), expected_entries);
        QCOMPARE(notifications, steps.size());

        // Nothing was made relative to the working folder.
        QVERIFY(!QFileInfo::exists(QStringLiteral("Documents")) && !QFileInfo::exists(QStringLiteral("~")));
        // The file must be at its final path with its content intact, whether it was moved or
        // left.
        QFile moved(final_path);
        QVERIFY2(moved.open(QIODevice::ReadOnly), qPrintable(final_path));
        QCOMPARE(moved.readAll(), content);
        // A moved file must no longer be at its source.
        if (final_path != src_path)
            QVERIFY(!QFileInfo::exists(src_path));
        // Every pre-existing file other than the final path keeps its "there before" content, so
        // no free name overwrote a taken one.
        for (const QString &path : existing) {
            if (!path.endsWith(QLatin1Char('/')) && path != ends_at) {
                QFile before(base + QLatin1Char('/') + path);
                QVERIFY(before.open(QIODevice::ReadOnly));
                QCOMPARE(before.readAll(), QByteArray("there before"));
            }
        }
    }

    // sort_file lets a failure to read the source reach its caller as a FileAccessError instead of
    // logging it. It is called a second time to read the error text; each call logs its attempt
    // line, hence two identical lines, and neither call stores an entry or notifies.
    void vanishedFileReachesCaller()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), base + QStringLiteral("/Docs"));
        EventHandler handler(watch, notifier());
        sequence.clear();
        const QString src_path = watch + QStringLiteral("/gone.txt");
        QVERIFY_THROWS_EXCEPTION(FileAccessError, handler.sort_file(Path::from_text(src_path)));
        try {
            handler.sort_file(Path::from_text(src_path));
        } catch (const FileAccessError &failure) {
            QCOMPARE(failure.text(),
                     QStringLiteral("Cannot read the size of %1: No such file or directory").arg(src_path));
        }
        const QString attempt = QStringLiteral("INFO Attempting to sort file: ") + src_path;
        QCOMPARE(sequence, QStringList({attempt, attempt}));
        QCOMPARE(Log::all().size(), 0);
        QCOMPARE(notifications, 0);
    }

    // Rules edited elsewhere while sorting runs take effect from the next file on.
    void rulesReadForEveryFile()
    {
        // Three files, one for each state of the rules: none, one created elsewhere, and that one
        // disabled elsewhere.
        const QString first = TestEnvironment::write_file(watch + QStringLiteral("/one.txt"));
        const QString second = TestEnvironment::write_file(watch + QStringLiteral("/two.txt"));
        const QString third = TestEnvironment::write_file(watch + QStringLiteral("/three.txt"));
        const QString docs = base + QStringLiteral("/Docs");
        EventHandler handler(watch, notifier());

        // No rule exists yet, so the first file stays.
        handler.sort_file(Path::from_text(first));
        QVERIFY(QFileInfo::exists(first));

        // The rule is created on another thread's connection and committed before the next sort,
        // as the GUI would do.
        on_other_connection([&] { SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs); });
        handler.sort_file(Path::from_text(second));
        QVERIFY(QFileInfo::exists(docs + QStringLiteral("/two.txt")));

        // Takes the rule just created, the only one, and saves it disabled through the other
        // connection.
        on_other_connection([&] {
            SortingRule rule = SortingRule::all().first();
            rule.enabled = false;
            rule.save();
        });
        // The third file stays, so the rules were read again and the disabled rule was skipped.
        handler.sort_file(Path::from_text(third));
        QVERIFY(QFileInfo::exists(third));
    }

    // A failed read of the rules is made again for the next file, although no other connection
    // has committed since.
    void rulesReadAgainAfterAFailedRead()
    {
        const QString docs = base + QStringLiteral("/Docs");
        EventHandler handler(watch, notifier());
        // This first sort, with no rules stored, reads the rules before the rule below is created.
        handler.sort_file(Path::from_text(TestEnvironment::write_file(watch + QStringLiteral("/one.txt"))));

        // The rule is committed elsewhere before the failed read, so the sort of "three.txt" is
        // the first successful read that can see it.
        on_other_connection([&] { SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs); });
        // Changes made through the sorting's own connection don't count as made elsewhere.
        Database::connection().run(QStringLiteral("ALTER TABLE \"sortingrule\" RENAME TO \"away\""));
        // With the table renamed, reading the rules for "two.txt" throws DatabaseError out of
        // sort_file.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            handler.sort_file(Path::from_text(TestEnvironment::write_file(watch + QStringLiteral("/two.txt")))));
        // Renamed back on the same connection, which is not a commit by another connection; the
        // next sort must still read the rules again.
        Database::connection().run(QStringLiteral("ALTER TABLE \"away\" RENAME TO \"sortingrule\""));

        handler.sort_file(Path::from_text(TestEnvironment::write_file(watch + QStringLiteral("/three.txt"))));
        // three.txt reaching Docs shows the rules were read again after the failure.
        QVERIFY(QFileInfo::exists(docs + QStringLiteral("/three.txt")));
    }

    // A name taken at the target after the free name was chosen is never replaced.
    void targetTakenDuringMoveIsKept()
    {
        // /dev/shm is a memory file system on Linux; the test relies on the move there going
        // through the copy whose finish runs the hook.
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), memory.path());
        const QString src_path = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"), "mine");
        const QString target = memory.path() + QStringLiteral("/a.txt");
        // Once the copy is finished, but before it takes the target name, another file appears at
        // the target, as another program would make it.
        SafeMove::set_copy_finished_hook([&] { TestEnvironment::write_file(target, "theirs"); });

        EventHandler handler(watch, notifier());
        handler.sort_file(Path::from_text(src_path));

        // The move fails with "File exists" rather than replacing the newcomer.
        const QString failure = QStringLiteral("Failed to move %1 to %2. Error: File exists").arg(src_path, target);
        QVERIFY(sequence.contains(QStringLiteral("ERROR ") + failure));
        QCOMPARE(entries(QStringLiteral("File Sorting Activity")), QStringList{failure});
        QFile source(src_path);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.readAll(), QByteArray("mine"));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("theirs"));
        // Only the newcomer remains in the destination; the finished copy was not left beside it
        // under a temporary name.
        QCOMPARE(QDir(memory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.txt")});
    }

    // A file changed while it is copied to another volume stays where it is, as one still being
    // written: it is tried again, not reported as failed. (A writer that opens it meanwhile is
    // seen by the lease; this one changes it without opening it.)
    void sourceChangedDuringCopyStays()
    {
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), memory.path());
        const QString src_path = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"), "start");
        // After the copy is made, the source's modification time is changed while its content
        // stays the same; the move is expected to notice the change from that alone.
        SafeMove::set_copy_finished_hook([&] {
            QFile file(src_path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1234567890), QFileDevice::FileModificationTime));
        });

        EventHandler handler(watch, notifier());
        // Busy, not a failure: no activity entry is stored, the source keeps its content and the
        // destination holds nothing, not even the copy.
        QVERIFY(handler.sort_file(Path::from_text(src_path)) == EventHandler::Outcome::Busy);

        const QString target = memory.path() + QStringLiteral("/a.txt");
        QCOMPARE(entries(QStringLiteral("File Sorting Activity")), QStringList());
        QFile source(src_path);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.readAll(), QByteArray("start"));
        QCOMPARE(QDir(memory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        // With the hook removed, the same file moves normally on the next try.
        SafeMove::set_copy_finished_hook({});
        handler.sort_file(Path::from_text(src_path));
        QVERIFY(!QFileInfo::exists(src_path));
        QFile moved(target);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("start"));
    }

    // A name that is not UTF-8 is moved by its own bytes, and shown with a replacement character.
    void nameThatIsNotUtf8()
    {
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        // The name contains bytes that are not valid UTF-8, so it can't round-trip through
        // QString; the files are made with POSIX open on the raw bytes.
        const QByteArray name("caf\xe9 \xff.txt");
        const QByteArray native_watch = QFile::encodeName(watch);
        QVERIFY(QDir().mkpath(docs));
        // The same name is made in the watch folder and in Docs, so the move must choose a free
        // name built from the raw bytes.
        for (const QByteArray &path :
             {QByteArray(native_watch + '/' + name), QByteArray(QFile::encodeName(docs) + '/' + name)}) {
            // O_EXCL makes the call fail if the name already exists, so each file is new.
            const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(descriptor >= 0);
            QCOMPARE(::write(descriptor, "latin", 5), ssize_t(5));
            ::close(descriptor);
        }

        EventHandler handler(watch, notifier());
        // The pass lists the watch folder itself, so the name reaches the handler as the system
        // gives it.
        handler.process_existing_files();

        // The free name keeps the original bytes and inserts "_1" before ".txt".
        QVERIFY(::access(QByteArray(QFile::encodeName(docs) + "/caf\xe9 \xff_1.txt").constData(), F_OK) == 0);
        QVERIFY(::access(QByteArray(native_watch + '/' + name).constData(), F_OK) != 0);
        // How the invalid bytes are expected to appear in log text: each one as U+FFFD.
        const QString shown = QStringLiteral("caf\uFFFD \uFFFD");
        QCOMPARE(entries(QStringLiteral("File Sorting Activity")),
                 QStringList{QStringLiteral("Successfully moved %1/%2.txt to %3/%2_1.txt").arg(watch, shown, docs)});
        QCOMPARE(entries(QStringLiteral("File Sorted")),
                 QStringList{QStringLiteral("File %1/%2.txt sorted.").arg(watch, shown)});
        // The journal stores the system's bytes, as another program reading the file finds them.
        QList<QByteArray> stored;
        // Reads the journal's source and target columns directly with SQL, as bytes; the lambda
        // runs once per row.
        Database::connection().read(
            QStringLiteral("SELECT \"source\", \"target\" FROM \"movejournal\""), {},
            [&stored](const QSqlQuery &row) { stored << row.value(0).toByteArray() << row.value(1).toByteArray(); });
        QCOMPARE(stored,
                 QList<QByteArray>({native_watch + '/' + name, QFile::encodeName(docs) + "/caf\xe9 \xff_1.txt"}));
    }

    // Keywords are searched in a name's own bytes, without regard to case for every letter: a byte
    // that is not UTF-8 fails to match only itself, and the rest of the name matches as text.
    void keywordAgainstNameBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("matches");

        QTest::newRow("ascii") << QByteArray("a.txt") << "a" << true;
        QTest::newRow("ascii, other case") << QByteArray("REPORT.txt") << "report" << true;
        QTest::newRow("ascii, no match") << QByteArray("b.txt") << "a" << false;
        QTest::newRow("capital umlaut, small keyword")
            << QByteArray("\xc3\x84rger.txt") << QStringLiteral("\u00e4rger") << true;
        QTest::newRow("small umlaut, capital keyword")
            << QByteArray("\xc3\xa4rger.txt") << QStringLiteral("\u00c4RGER") << true;
        QTest::newRow("greek") << QByteArray("\xce\xa9MEGA.txt") << QStringLiteral("\u03c9mega") << true;
        QTest::newRow("cyrillic") << QByteArray("\xd0\x9e\xd0\xa2\xd0\xa7\xd0\x81\xd0\xa2.txt")
                                  << QStringLiteral("\u043e\u0442\u0447\u0451\u0442") << true;
        QTest::newRow("cjk") << QByteArray("\xe5\xa0\xb1\xe5\x91\x8a.txt") << QStringLiteral("\u5831\u544a") << true;
        QTest::newRow("word class takes letters") << QByteArray("\xc3\xa9t\xc3\xa9.txt") << "^\\w+\\.txt$" << true;
        // The keyword matches the valid text after the invalid byte.
        QTest::newRow("invalid byte in the middle") << QByteArray("in\xffvoice.txt") << "voice" << true;
        // An invalid byte breaks a match that would run across it.
        QTest::newRow("invalid byte in the middle, across it") << QByteArray("in\xffvoice.txt") << "invoice" << false;
        // Even "." does not match the invalid byte.
        QTest::newRow("invalid byte matches no dot") << QByteArray("in\xffvoice.txt") << "in.voice" << false;
        // A trailing invalid byte does not stop a match earlier in the name.
        QTest::newRow("invalid byte at the end") << QByteArray("report.txt\xff") << "report" << true;
        // But the byte sits between "report" and the end, so "$" cannot match.
        QTest::newRow("invalid byte at the end, anchored") << QByteArray("report\xff") << "report$" << false;
        QTest::newRow("invalid byte next to the match") << QByteArray("\xffinvoice.txt") << "invoice" << true;
        // Likewise "^" fails when the name begins with an invalid byte.
        QTest::newRow("invalid byte next to the match, anchored")
            << QByteArray("\xffinvoice.txt") << "^invoice" << false;
        // As the row name says, these single bytes are not read as the letters they would be in
        // that encoding, so the UTF-8 keyword does not match them.
        QTest::newRow("latin-1 letters are not UTF-8 ones")
            << QByteArray("\xe9t\xe9.txt") << QStringLiteral("\u00e9t\u00e9") << false;
        // The ASCII letters between such bytes still match.
        QTest::newRow("latin-1 name, ascii keyword") << QByteArray("\xe9t\xe9.txt") << "t" << true;
        // Case folding still applies to the ASCII part before the invalid byte.
        QTest::newRow("latin-1 name, case folded") << QByteArray("CAF\xc9 MENU.txt") << "caf" << true;
    }

    // Makes an empty file under the raw name and sorts it through Path::from_native so the bytes
    // are kept, then expects it in Docs exactly when the row says it matches.
    void keywordAgainstNameBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, keyword);
        QFETCH(bool, matches);
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(keyword, QStringLiteral("all"), docs);
        const QByteArray native_path = QFile::encodeName(watch) + '/' + name;
        const int descriptor = ::open(native_path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(descriptor >= 0);
        ::close(descriptor);

        EventHandler handler(watch, notifier());
        handler.sort_file(Path::from_native(native_path));

        QCOMPARE(::access(QByteArray(QFile::encodeName(docs) + '/' + name).constData(), F_OK) == 0, matches);
        QCOMPARE(::access(native_path.constData(), F_OK) == 0, !matches);
        // A failed match is not an error: no ERROR line appears in any row, including those with
        // invalid bytes.
        QCOMPARE(sequence.filter(QRegularExpression(QStringLiteral("^ERROR "))), QStringList());
    }

    // A keyword over its budget on a long name fails its rule on that name with the engine's text,
    // and the next rule sorts the file; the pass goes through every file.
    void keywordOverItsBudgetFailsItsRule_data()
    {
        QTest::addColumn<QString>("keyword");

        // Four alternatives, each capturing a run and then looking ahead for it twice before "!!";
        // on a long name without "!!" the backtracking grows without practical bound.
        QTest::newRow("backtracking without end") << QStringLiteral(
            "(.*)(?=.*\\1.*\\1!!)|(.*)(?=.*\\2.*\\2.*!!)|(.*)(?=.*\\3.*\\3!!)|(.*)(?=.*\\4.*\\4.*!!)");
        // Just under the limit of one start position at each of about 200 of them.
        QTest::newRow("just under the limit at every start") << QStringLiteral("(.{40})(?=.{0,30}\\1.{0,30}\\1!!)");
    }

    // Loads the two rules through the JSON exchange reader instead of SortingRule::create. The
    // costly keyword has priority 0 and sends files to Stuck; the "*" rule has priority 1 and
    // sends them to Docs.
    void keywordOverItsBudgetFailsItsRule()
    {
        QFETCH(QString, keyword);
        const QString stuck = base + QStringLiteral("/Stuck");
        const QString docs = base + QStringLiteral("/Docs");
        QJsonArray rules;
        rules << QJsonObject{{QStringLiteral("keyword"), keyword},
                             {QStringLiteral("file_type"), QStringLiteral("all")},
                             {QStringLiteral("destination"), stuck},
                             {QStringLiteral("enabled"), true},
                             {QStringLiteral("priority"), 0}}
              << QJsonObject{{QStringLiteral("keyword"), QStringLiteral("*")},
                             {QStringLiteral("file_type"), QStringLiteral("all")},
                             {QStringLiteral("destination"), docs},
                             {QStringLiteral("enabled"), true},
                             {QStringLiteral("priority"), 1}};
        QFile rules_file(
            TestEnvironment::write_file(base + QStringLiteral("/rules.json"), QJsonDocument(rules).toJson()));
        QVERIFY(rules_file.open(QIODevice::ReadOnly));
        ExchangeReader::rules(rules_file, [](const SortingRule &rule) {
            SortingRule::create(rule.keyword, rule.file_type, rule.destination, rule.priority, rule.enabled);
        });
        // Each long name is 255 characters: 254 letters and "!", or 250 and "!.txt". A lower-case
        // run and an upper-case run both hit the limit, since matching ignores case.
        const QStringList long_names{QString(254, QLatin1Char('a')) + QLatin1Char('!'),
                                     QString(254, QLatin1Char('A')) + QLatin1Char('!'),
                                     QString(250, QLatin1Char('a')) + QStringLiteral("!.txt")};
        // Short names, on which the costly keyword stays within its budget and does not match.
        const QStringList other_names{QStringLiteral("notes.txt"), QStringLiteral("report.pdf")};
        for (const QString &name : long_names + other_names)
            TestEnvironment::write_file(watch + QLatin1Char('/') + name);

        EventHandler handler(watch, notifier());
        handler.process_existing_files();

        // All five names must reach Docs, so none went to Stuck.
        QStringList sorted = QDir(docs).entryList(QDir::Files);
        sorted.sort();
        QStringList expected = long_names + other_names;
        expected.sort();
        QCOMPARE(sorted, expected);
        // The pass order is not fixed, so the lines are sorted before comparing: exactly one
        // "match limit exceeded" line per long name, none for the short ones.
        QStringList errors = sequence.filter(QRegularExpression(QStringLiteral("^ERROR ")));
        errors.sort();
        QStringList expected_errors;
        for (const QString &name : long_names)
            expected_errors << QStringLiteral("ERROR Regex error with keyword %1 for file %2/%3: match limit exceeded")
                                   .arg(keyword, watch, name);
        expected_errors.sort();
        QCOMPARE(errors, expected_errors);
    }

    // Ordinary keywords, whose backtracking grows with the length of the name, still decide on
    // 255-byte names; so do keywords that can start only at the beginning of the name, which keep
    // the whole budget for that one start.
    void ordinaryKeywordOnLongName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("matches");

        // 247 characters, so with the 8-character tails below each name is 255 bytes.
        const QString run = QString(246, QLatin1Char('a')) + QLatin1Char('!');
        QTest::newRow("literal") << run + QStringLiteral("Invoice.") << "invoice" << true;
        QTest::newRow("literal, no match") << run + QStringLiteral("Receipt.") << "invoice" << false;
        QTest::newRow("letters and digits, late") << run + QStringLiteral("a1b2.txt") << "[a-z]+\\d+[a-z]+\\d+" << true;
        QTest::newRow("letters and digits, none")
            << run + QStringLiteral("abcd.txt") << "[a-z]+\\d+[a-z]+\\d+" << false;
        // 251 + 4 = 255; the greedy group must backtrack over the whole name to find the last dot.
        QTest::newRow("picture") << QString(251, QLatin1Char('a')) + QStringLiteral(".png") << "^(.*)\\.(jpe?g|png)$"
                                 << true;
        // 250 + 5 = 255; the trailing "!" makes every attempt fail after the backtracking.
        QTest::newRow("picture, no match")
            << QString(250, QLatin1Char('a')) + QStringLiteral(".png!") << "^(.*)\\.(jpe?g|png)$" << false;
        // Anchored at the start, so the whole budget serves the one position where the keyword can
        // begin.
        QTest::newRow("from the beginning, 500 steps")
            << run + QStringLiteral("a1b2.txt") << "^(?:[a-z!]|_){0,300}?\\d+[a-z]+\\d+" << true;
        // With (?m), "^" may also match after a line break; the name has none, and the keyword is
        // still expected to decide.
        QTest::newRow("from a line start, 500 steps")
            << run + QStringLiteral("a1b2.txt") << "(?m)^(?:[a-z!]|_){0,300}?\\d+[a-z]+\\d+" << true;
    }

    void ordinaryKeywordOnLongName()
    {
        QFETCH(QString, name);
        QFETCH(QString, keyword);
        QFETCH(bool, matches);
        // Guards the rows' arithmetic: every name must be exactly 255 bytes.
        QCOMPARE(name.toUtf8().size(), 255);
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(keyword, QStringLiteral("all"), docs);
        const QString src_path = TestEnvironment::write_file(watch + QLatin1Char('/') + name);

        EventHandler handler(watch, notifier());
        handler.sort_file(Path::from_text(src_path));

        QCOMPARE(QFileInfo::exists(docs + QLatin1Char('/') + name), matches);
        QCOMPARE(QFileInfo::exists(src_path), !matches);
        QCOMPARE(sequence.filter(QRegularExpression(QStringLiteral("^ERROR "))), QStringList());
    }

    // The move happened, so its entry waits and is written by the next drain once the database
    // can be written again; a stop of the run ends the waiting with a line that says where the
    // file now lies.
    void moveIsRecordedOnceTheLogCanBeWritten_data()
    {
        QTest::addColumn<bool>("run_stops");
        QTest::newRow("lock passes") << false;
        QTest::newRow("run stops meanwhile") << true;
    }

    void moveIsRecordedOnceTheLogCanBeWritten()
    {
        QFETCH(bool, run_stops);
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const QString src_path = TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        const QString moved_to = docs + QStringLiteral("/a.txt");

        // Another connection holds the write lock from the moment the move is logged.
        QSemaphore locked;
        // Released by the test after sort_file returns; the locker holds the lock until then or
        // until its timeout.
        QSemaphore release;
        // Runs on its own thread and so on its own connection; BEGIN EXCLUSIVE blocks every other
        // writer until the COMMIT.
        QScopedPointer<QThread> locker(QThread::create([&] {
            Database::connection().run(QStringLiteral("BEGIN EXCLUSIVE"));
            locked.release();
            // Holds the lock until the test releases it, or at most 60 s when the run stops and 6
            // s otherwise.
            release.tryAcquire(1, run_stops ? 60000 : 6000);
            Database::connection().run(QStringLiteral("COMMIT"));
        }));
        // Starts the locker the first time a move is reported and blocks until it holds the lock,
        // so the move's entry is the first write that finds the database locked.
        on_line = [&](const QString &message) {
            if (message.startsWith(QStringLiteral("Successfully moved")) && !locker->isRunning()) {
                locker->start();
                locked.acquire();
            }
        };
        SortRunOptions options;
        // When the run is asked to stop, waiting for the database ends with the line that says
        // where the file lies.
        options.run_continues = [run_stops] { return !run_stops; };
        EventHandler handler(watch, notifier(), nullptr, Clock::steady(), options);
        // The move itself succeeded, so the outcome is Moved even though its entry could not be
        // written.
        QVERIFY(handler.sort_file(Path::from_text(src_path)) == EventHandler::Outcome::Moved);
        // In the "lock passes" row the entry waits in the handler; in the other row it was given
        // up.
        QCOMPARE(handler.waiting_for_database(), !run_stops);
        release.release();
        QVERIFY(locker->wait(20000));
        // Once the lock is gone, check_buffer writes what waited, and in either row nothing waits
        // any longer.
        handler.check_buffer();
        QVERIFY(!handler.waiting_for_database());

        QVERIFY(QFileInfo::exists(moved_to));
        const QString done = QStringLiteral("Successfully moved %1 to %2").arg(src_path, moved_to);
        // Only in the row where the lock passed does the move reach the activity log.
        QCOMPARE(entries(QStringLiteral("File Sorting Activity")).contains(done), !run_stops);
        const QStringList errors = sequence.filter(QRegularExpression(QStringLiteral("^ERROR ")));
        // Exactly one ERROR line in each row: either the wait notice or the give-up notice.
        QCOMPARE(errors.size(), 1);
        const QString expected = run_stops
            ? QStringLiteral("ERROR The move of %1 to %2 is not in the activity log: sorting stopped while it could "
                             "not be written: ")
            : QStringLiteral("ERROR The move of %1 to %2 can't be written to the activity log yet: ");
        // The texts end with the database's own error, so only their starts are compared.
        QVERIFY2(errors.first().startsWith(expected.arg(src_path, moved_to)), qPrintable(errors.first()));
    }

    // Unfinished downloads, lock files, editors' swap files, download placeholders, documents open
    // in an editor and files being written stay where they are, with one line each; the finished
    // file beside them is sorted.
    void passLeavesUnfinishedFiles()
    {
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), docs);
        // Names that match the default unfinished patterns; each stays and gets the not-finished
        // line. "data.TMP" is caught regardless of case.
        const QStringList unfinished{QStringLiteral("movie.mkv.part"), QStringLiteral("Unconfirmed 123.crdownload"),
                                     QStringLiteral("~$report.docx"),  QStringLiteral(".~lock.report.odt#"),
                                     QStringLiteral("data.TMP"),       QStringLiteral(".notes.txt.swp")};
        // notes.txt has a swap file beside it, ".notes.txt.swp", which marks it as open in an
        // editor.
        TestEnvironment::write_file(watch + QStringLiteral("/notes.txt"));
        for (const QString &name : unfinished)
            TestEnvironment::write_file(watch + QLatin1Char('/') + name);
        // An empty x.pdf next to x.pdf.part is taken for a download placeholder, while empty.txt,
        // empty with no such partner, is sorted.
        TestEnvironment::write_file(watch + QStringLiteral("/x.pdf"), QByteArray());
        TestEnvironment::write_file(watch + QStringLiteral("/x.pdf.part"), "half");
        TestEnvironment::write_file(watch + QStringLiteral("/empty.txt"), QByteArray());
        TestEnvironment::write_file(watch + QStringLiteral("/done.txt"));
        // Kept open for writing until the test ends, so the handler finds a writer on busy.txt.
        QFile writer(watch + QStringLiteral("/busy.txt"));
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write("still going");
        writer.flush();

        EventHandler handler(watch, notifier());
        sequence.clear();
        handler.process_existing_files();

        // Hidden files are listed too, so the swap and lock files are checked to have stayed.
        QStringList left = QDir(watch).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList expected_left = unfinished
            + QStringList{QStringLiteral("x.pdf"), QStringLiteral("x.pdf.part"), QStringLiteral("busy.txt"),
                          QStringLiteral("notes.txt")};
        expected_left.sort();
        QCOMPARE(left, expected_left);
        QCOMPARE(QDir(docs).entryList(QDir::Files, QDir::Name),
                 QStringList({QStringLiteral("done.txt"), QStringLiteral("empty.txt")}));

        // Keeps only the reasons for leaving files, dropping the attempt, move and folder-creation
        // lines.
        QStringList lines =
            sequence.filter(QRegularExpression(QStringLiteral("^INFO (?!Attempting|Successfully|Created)")));
        lines.sort();
        QStringList expected_lines;
        for (const QString &name : unfinished + QStringList{QStringLiteral("x.pdf.part")})
            expected_lines << QStringLiteral(
                                  "INFO File %1/%2 is not finished yet (a partial download or a lock file); it "
                                  "is not sorted.")
                                  .arg(watch, name);
        expected_lines << QStringLiteral("INFO File %1/x.pdf is an empty placeholder for a download in progress; it is "
                                         "not sorted.")
                              .arg(watch)
                       << QStringLiteral("INFO File %1/busy.txt is still being written by another program; it is left "
                                         "where it is for now.")
                              .arg(watch)
                       << QStringLiteral("INFO File %1/notes.txt is open in an editor; it is left where it is for now.")
                              .arg(watch);
        expected_lines.sort();
        // One line per kept file, its wording chosen by the case: unfinished name, empty
        // placeholder, open writer or editor swap file.
        QCOMPARE(lines, expected_lines);
        // The file being written was examined; its move found the writer.
        QCOMPARE(entries(QStringLiteral("File Sorted")).size(), 3);
    }

    // The names that count as unfinished are a setting.
    void unfinishedNamesAreASetting_data()
    {
        // The raw text of the "ignore=" line in the [sorting] section, and the names expected in
        // Docs afterwards.
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QStringList>("sorted");
        const QStringList files{QStringLiteral("a.wip"), QStringLiteral("~$b.docx"), QStringLiteral("c.part"),
                                QStringLiteral(".~lock.d.odt#"), QStringLiteral("e.PARTIAL")};
        // Own patterns replace the defaults: only a.wip and ~$b.docx stay, while c.part and the
        // others, which the defaults would keep, are sorted.
        QTest::newRow("own names") << QByteArray("ignore=*.wip, \"~$*\"")
                                   << QStringList{QStringLiteral(".~lock.d.odt#"), QStringLiteral("c.part"),
                                                  QStringLiteral("e.PARTIAL")};
        // Writing the defaults out gives the built-in behaviour: only a.wip is sorted, and
        // "*.partial" catches "e.PARTIAL" regardless of case.
        QTest::newRow("the defaults written out")
            << QByteArray("ignore=*.part, *.crdownload, *.download, *.partial, *.tmp, \"~$*\", \".~lock.*#\"")
            << QStringList{QStringLiteral("a.wip")};
        // An empty list turns the check off, so all five files are sorted.
        QTest::newRow("none") << QByteArray("ignore=") << files;
        // The unclosed "[" is dropped by itself; the other patterns, "~$*" unquoted included,
        // still keep their files.
        QTest::newRow("one invalid pattern among them")
            << QByteArray("ignore=*.part, ~$*, [, .~lock.*#")
            << QStringList{QStringLiteral("a.wip"), QStringLiteral("e.PARTIAL")};
    }

    // Writes the settings file before the handler is built, runs one pass, then removes the file
    // so later tests use the defaults.
    void unfinishedNamesAreASetting()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QStringList, sorted);
        const QString settings_file = Locations::settings_file();
        TestEnvironment::write_file(settings_file, "[sorting]\n" + setting + '\n');
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), docs);
        for (const QString &name :
             QStringList{QStringLiteral("a.wip"), QStringLiteral("~$b.docx"), QStringLiteral("c.part"),
                         QStringLiteral(".~lock.d.odt#"), QStringLiteral("e.PARTIAL")})
            TestEnvironment::write_file(watch + QLatin1Char('/') + name);
        EventHandler handler(watch, notifier());
        handler.process_existing_files();
        QFile::remove(settings_file);
        QStringList arrived = QDir(docs).entryList(QDir::Files | QDir::Hidden);
        arrived.sort();
        sorted.sort();
        QCOMPARE(arrived, sorted);
    }

    // A partial download whose name is not UTF-8 is still a partial download.
    void unfinishedNameThatIsNotUtf8()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), base + QStringLiteral("/Docs"));
        // A ".part" name whose stem contains a byte that is not valid UTF-8.
        const QByteArray native_path = QFile::encodeName(watch) + "/caf\xe9.pdf.part";
        const int descriptor = ::open(native_path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(descriptor >= 0);
        QCOMPARE(::write(descriptor, "half", 4), ssize_t(4));
        ::close(descriptor);
        EventHandler handler(watch, notifier());
        handler.process_existing_files();
        QVERIFY(::access(native_path.constData(), F_OK) == 0);
        // The file is not even examined: it has no "File Sorted" entry.
        QCOMPARE(entries(QStringLiteral("File Sorted")), QStringList());
    }

    // A crash during a copy to another volume left a temporary copy; the next move there removes it.
    void leftoverOfAnInterruptedMoveIsRemoved()
    {
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        QVERIFY(memory.isValid());
        // A hidden file whose name has the form that the mover is expected to take for one of its
        // own temporary copies.
        const QString leftover =
            TestEnvironment::write_file(memory.path() + QStringLiteral("/.pindle-move-999999999-AbCdEf"), "half");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), memory.path());
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        TestEnvironment::write_file(watch + QStringLiteral("/b.txt"));
        EventHandler handler(watch, notifier());
        handler.process_existing_files();
        // After two moves into the folder, only the two moved files remain.
        QCOMPARE(QDir(memory.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        // The removal is reported once, although two moves went to that folder.
        QCOMPARE(sequence.filter(QStringLiteral("temporary copy")),
                 QStringList{QStringLiteral("INFO Removed a temporary copy left by an interrupted move: ") + leftover});
    }

    // One pass over a watch folder holding plain and hidden files, a subfolder, and absolute,
    // relative and broken symbolic links, with two rules.
    void sortPass()
    {
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        // This rule would match the name "subfolder"; the folder stays, so folders are not sorted.
        SortingRule::create(QStringLiteral("sub"), QStringLiteral("all"), docs);
        // keep.pdf matches neither rule: it is not a txt, and its name has no "sub".
        const QStringList files{QStringLiteral("a.txt"), QStringLiteral(".hidden.txt"), QStringLiteral("keep.pdf")};
        for (const QString &name : files)
            TestEnvironment::write_file(watch + QLatin1Char('/') + name, "data");
        const QString nested = TestEnvironment::write_file(watch + QStringLiteral("/subfolder/b.txt"));
        const QString pointee = TestEnvironment::write_file(base + QStringLiteral("/outside/linked.txt"));
        // An absolute link; it is moved as a link and still points to the file outside.
        QVERIFY(QFile::link(pointee, watch + QStringLiteral("/link.txt")));
        // A relative link from watch/ to base/outside. Once moved to Docs, which is also one level
        // below base, the same relative text still reaches the file.
        QVERIFY(
            ::symlink("../outside/linked.txt", QFile::encodeName(watch + QStringLiteral("/relative.txt")).constData())
            == 0);
        // A broken link is not examined and stays in the watch folder.
        QVERIFY(QFile::link(base + QStringLiteral("/nowhere"), watch + QStringLiteral("/broken.txt")));

        EventHandler handler(watch, notifier());
        handler.process_existing_files();

        QStringList examined = entries(QStringLiteral("File Sorted"));
        examined.sort();
        QStringList expected;
        // Examined: the three plain files and the two working links, but not the broken link nor
        // anything in the subfolder.
        for (const QString &name : files + QStringList{QStringLiteral("link.txt"), QStringLiteral("relative.txt")})
            expected << QStringLiteral("File %1/%2 sorted.").arg(watch, name);
        expected.sort();
        QCOMPARE(examined, expected);
        QCOMPARE(QDir(docs).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral(".hidden.txt"), QStringLiteral("a.txt"), QStringLiteral("link.txt"),
                              QStringLiteral("relative.txt")}));
        QVERIFY(QFileInfo(docs + QStringLiteral("/link.txt")).isSymLink());
        QFile relative(docs + QStringLiteral("/relative.txt"));  // still reaches its file
        QVERIFY(relative.open(QIODevice::ReadOnly));
        QCOMPARE(relative.readAll(), QByteArray("x"));
        QVERIFY(QFileInfo::exists(watch + QStringLiteral("/keep.pdf")));
        QVERIFY(QFileInfo::exists(nested));
        QVERIFY(QFileInfo(watch + QStringLiteral("/subfolder")).isDir());
        QVERIFY(QFileInfo(watch + QStringLiteral("/broken.txt")).isSymLink());
        QCOMPARE(notifications, 2);  // one folder made, one batch of four moves written
    }

    // A file that vanishes once the pass has come to it is reported, and the pass goes on.
    void sortPassGoesOnAfterFailure()
    {
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")})
            TestEnvironment::write_file(watch + QLatin1Char('/') + name);
        // No rules are stored here, so the files are only examined.
        QString vanished;
        // Removes the first file the pass announces, right after its attempt line and before its
        // size is read.
        on_line = [&](const QString &message) {
            const QString prefix = QStringLiteral("Attempting to sort file: ");
            if (vanished.isEmpty() && message.startsWith(prefix)) {
                vanished = message.mid(prefix.size());
                QFile::remove(vanished);
            }
        };
        EventHandler handler(watch, notifier());
        handler.process_existing_files();

        QVERIFY(!vanished.isEmpty());
        // The pass logs the failure with the file's path and the FileAccessError text, then goes
        // on.
        QVERIFY(sequence.contains(
            QStringLiteral(
                "ERROR Error processing existing file %1: Cannot read the size of %1: No such file or directory")
                .arg(vanished)));
        // The other two files are still examined.
        QCOMPARE(entries(QStringLiteral("File Sorted")).size(), 2);
        QVERIFY(!entries(QStringLiteral("File Sorted")).contains(QStringLiteral("File %1 sorted.").arg(vanished)));
    }

    // A program database that another program holds locked stops the pass at the first batch of
    // files that needs it, with one line naming the cause, instead of making every batch wait in
    // vain.
    void sortPassStopsWhileTheDatabaseStaysLocked()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), base + QStringLiteral("/Docs"));
        // More files than one batch holds.
        const int files = 200;
        for (int i = 0; i < files; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        EventHandler handler(watch, notifier());
        // Locks the database file from outside, after the handler was made, for the whole pass.
        DatabaseHolder holder;
        QVERIFY(holder.hold(Database::path()));
        sequence.clear();

        const EventHandler::Pass pass = handler.process_existing_files();
        QVERIFY(holder.release());

        // No file moved, all 200 left, and the pass names its reason for stopping.
        QCOMPARE(pass.moved, 0);
        QCOMPARE(pass.left, files);
        QCOMPARE(pass.stopped, QStringLiteral("the program database stayed locked"));
        const QStringList errors = sequence.filter(QRegularExpression(QStringLiteral("^ERROR ")));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QRegularExpression(QStringLiteral(
                     "^ERROR The sort pass stopped at .*: the program database stayed locked: database is "
                     "locked"))),
                 qPrintable(errors.first()));
        // At least one attempt shows the pass started; fewer than all shows it stopped early.
        const int attempted = sequence.filter(QStringLiteral("Attempting to sort file")).size();
        QVERIFY2(attempted >= 1 && attempted < files, qPrintable(QString::number(attempted)));
        QCOMPARE(QDir(watch).entryList(QDir::Files).size(), files);
        // No move was left journaled as begun, and no entry was written.
        QVERIFY(ActionIntent::unfinished().isEmpty());
        QCOMPARE(Log::all().size(), 0);
    }

    // A lock that another program takes in the middle of a pass: the batch being moved is moved,
    // the pass says that its records wait and stops there; once the lock is gone it takes up
    // where it stopped and records every move. Quitting meanwhile ends it with each move named.
    void passWaitsForALockTakenMidway_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("lock passes") << false;
        QTest::newRow("quit meanwhile") << true;
    }

    void passWaitsForALockTakenMidway()
    {
        QFETCH(bool, quit);
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const int files = 100;  // a batch of 64, then the rest
        for (int i = 0; i < files; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        bool quitting = false;
        SortRunOptions options;
        // Consulted by the pass as it goes; setting `quitting` stops it.
        options.pass_continues = [&quitting] { return !quitting; };
        EventHandler handler(watch, notifier(), nullptr, Clock::steady(), options);
        DatabaseHolder holder;
        bool held = false;
        // Takes the lock at the first successful move, after the first batch's moves were begun.
        on_line = [&](const QString &message) {
            if (!held && message.startsWith(QLatin1String("Successfully moved")))
                held = holder.hold(Database::path());
        };

        // begin_pass and continue_pass run the pass in steps; continue_pass returns false while
        // records wait for the database, and true once the pass has ended.
        handler.begin_pass();
        QVERIFY(!handler.continue_pass());
        QVERIFY(held);
        QVERIFY(handler.waiting_for_database());
        const int moved = QDir(docs).entryList(QDir::Files).size();
        // The whole first batch of 64 was moved, and none of the second.
        QCOMPARE(moved, 64);
        // Lines announcing entries that could not be written yet, each ending with "Trying
        // again.".
        const QStringList waiting = sequence.filter(QRegularExpression(
            QStringLiteral("^ERROR The move of .* can't be written to the activity log yet: database is locked.*"
                           "Trying again.$")));
        QVERIFY(!waiting.isEmpty() && waiting.size() <= moved);  // the moves made when the first write failed

        // The quit is decided only now, with the pass waiting, so the quit row tests quitting
        // while records wait.
        quitting = quit;
        QVERIFY(holder.release());
        // Once the lock is gone, the next step finishes the pass.
        QVERIFY(handler.continue_pass());
        const EventHandler::Pass pass = handler.pass_result();
        if (quit) {
            // Gives up the waiting records, logging one "not in the activity log" line per moved
            // file.
            handler.give_up_writing();
            QCOMPARE(pass.stopped, QStringLiteral("sorting was stopped"));
            QCOMPARE(pass.moved, moved);
            QCOMPARE(sequence.filter(QStringLiteral("is not in the activity log: sorting stopped")).size(), moved);
            // The 36 files of the second batch were never moved.
            QCOMPARE(QDir(watch).entryList(QDir::Files).size(), files - moved);
            return;
        }
        QVERIFY(!handler.waiting_for_database());
        QCOMPARE(pass.moved, files);
        QCOMPARE(pass.stopped, QString());
        QCOMPARE(entries(QStringLiteral("File Sorting Activity")).filter(QStringLiteral("Successfully moved")).size(),
                 files);
        // Every move of both batches is in the journal of the latest run.
        QCOMPARE(ActionJournal::latest_run().size(), files);
        QVERIFY(ActionIntent::unfinished().isEmpty());
        // The database's recovery is announced once, not once per waiting entry.
        QCOMPARE(sequence.count(
                     QStringLiteral("INFO The activity log can be written again; what waited for it is written.")),
                 1);
    }

    // On a network or FUSE file system a pass, which looks once, takes a modification time within
    // the quiet time for a sign that another computer may still be writing the file: it stays,
    // with one line, and the preview says the same. A file unchanged for longer is moved.
    void passOnARemoteFolderLeavesRecentFiles()
    {
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        const QString recent = TestEnvironment::write_file(watch + QStringLiteral("/recent.txt"));
        const QString old = TestEnvironment::write_file(watch + QStringLiteral("/old.txt"));
        // Leaves the access time as it is (UTIME_OMIT) and sets the modification time to 7200 s
        // ago, well past the 60-second quiet time.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 7200, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), times, 0) == 0);
        // Makes the watch folder count as remote for this test; init() resets it.
        SafeMove::set_remote_folder_for_tests(FilePath::to_fs(watch));
        const QString held = QStringLiteral("File %1 lies on a network or FUSE file system, where another computer "
                                            "may still be writing it; it is left where it is until it has been "
                                            "unchanged for 60 s.")
                                 .arg(recent);

        // The preview runs first and receives its rows in batches; the cancel flag stays false.
        QVector<RulePreview::Row> rows;
        const std::atomic<bool> cancelled{false};
        RulePreview::read({watch}, cancelled, [&rows](const QVector<RulePreview::Row> &batch) { rows += batch; });
        QStringList previewed;
        for (const RulePreview::Row &row : qAsConst(rows))
            previewed << row.name + QLatin1Char('|') + row.target + QLatin1Char('|') + row.reason;
        previewed.sort();
        // old.txt has its target and no reason; recent.txt has no target and the held line as its
        // reason.
        QCOMPARE(previewed,
                 QStringList({QStringLiteral("old.txt|%1/old.txt|").arg(docs), QStringLiteral("recent.txt||") + held}));

        EventHandler handler(watch, notifier());
        const EventHandler::Pass pass = handler.process_existing_files();
        QCOMPARE(pass.moved, 1);
        QCOMPARE(pass.left, 1);
        QVERIFY(QFileInfo::exists(docs + QStringLiteral("/old.txt")));
        QVERIFY(QFileInfo::exists(recent));
        QCOMPARE(sequence.count(QStringLiteral("INFO ") + held), 1);
        // The recent file is held before it is attempted, so there is no attempt line for it.
        QVERIFY(!sequence.contains(QStringLiteral("INFO Attempting to sort file: ") + recent));
    }

    // Quitting ends a pass between two files: the file being moved is finished, nothing further
    // starts.
    void sortPassEndsBetweenTwoFilesWhenAsked()
    {
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        for (int i = 0; i < 20; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i));
        bool quitting = false;
        int begun = 0;
        SortRunOptions options;
        options.pass_continues = [&quitting] { return !quitting; };
        EventHandler handler(watch, notifier(), nullptr, Clock::steady(), options);
        // At the first move, asks the pass to stop and counts the moves journaled as begun at that
        // moment.
        on_line = [&](const QString &message) {
            if (message.startsWith(QLatin1String("Successfully moved"))) {
                quitting = true;
                begun = ActionIntent::unfinished().size();
            }
        };

        const EventHandler::Pass pass = handler.process_existing_files();
        // Just the one move that was under way when quitting was asked.
        QCOMPARE(pass.moved, 1);
        QCOMPARE(pass.left, 19);
        QCOMPARE(pass.stopped, QStringLiteral("sorting was stopped"));
        QCOMPARE(QDir(docs).entryList(QDir::Files).size(), 1);
        QCOMPARE(QDir(watch).entryList(QDir::Files).size(), 19);
        // The files planned with the one moved had their moves journaled as begun; those that
        // were not moved have them ended, and the one moved is logged and journaled.
        QVERIFY2(begun > 1, qPrintable(QString::number(begun)));
        QVERIFY(ActionIntent::unfinished().isEmpty());
        QCOMPARE(ActionJournal::latest_run().size(), 1);
        QCOMPARE(entries(QStringLiteral("File Sorting Activity")).filter(QStringLiteral("Successfully moved")).size(),
                 1);
    }

    // Files planned together, whose own names are taken in the destination or given to one of
    // them as a free name, each get a name of their own; nothing is replaced and no move fails.
    // Each file's "File Sorted" entry comes before its "Successfully moved" one, in time too.
    void filesPlannedTogetherGetDistinctFreeNames()
    {
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        // Docs already holds report.txt, so the incoming report.txt needs a free name, and its
        // first candidates, report_1.txt and report_2.txt, belong to files of the same batch.
        TestEnvironment::write_file(docs + QStringLiteral("/report.txt"), "theirs");
        const QStringList names{QStringLiteral("report.txt"), QStringLiteral("report_1.txt"),
                                QStringLiteral("report_2.txt"), QStringLiteral("report_1_1.txt")};
        // Each file's content is its own name, so every file can be found again in Docs whatever
        // name it got.
        for (const QString &name : names)
            TestEnvironment::write_file(watch + QLatin1Char('/') + name, name.toUtf8());
        EventHandler handler(watch, notifier());

        // All four moved, with no failure from a name given twice.
        QCOMPARE(handler.process_existing_files().moved, names.size());

        QCOMPARE(QDir(watch).entryList(QDir::Files), QStringList());
        QCOMPARE(sequence.filter(QRegularExpression(QStringLiteral("^ERROR "))), QStringList());
        QCOMPARE(TestEnvironment::read_file(docs + QStringLiteral("/report.txt")), QByteArray("theirs"));
        QStringList contents;
        for (const QString &name : QDir(docs).entryList(QDir::Files))
            contents << QString::fromUtf8(TestEnvironment::read_file(docs + QLatin1Char('/') + name));
        contents.sort();
        QStringList expected = names + QStringList{QStringLiteral("theirs")};
        expected.sort();
        QCOMPARE(contents, expected);
        QCOMPARE(ActionJournal::latest_run().size(), names.size());
        QVERIFY(ActionIntent::unfinished().isEmpty());

        // For each file, finds the last index of its "File Sorted" entry and of its move entry;
        // the examined entry must come first.
        const QVector<Log> log = Log::all();
        for (const QString &name : names) {
            const QString src_path = watch + QLatin1Char('/') + name;
            int examined = -1;
            int moved = -1;
            for (int i = 0; i < log.size(); ++i) {
                if (log.at(i).message == QStringLiteral("File %1 sorted.").arg(src_path))
                    examined = i;
                else if (log.at(i).message.startsWith(QStringLiteral("Successfully moved %1 to ").arg(src_path)))
                    moved = i;
            }
            QVERIFY2(examined >= 0 && examined < moved, qPrintable(name));
            // The timestamps are compared as text.
            QVERIFY(log.at(examined).timestamp_text <= log.at(moved).timestamp_text);
        }
    }

    // Between its planning and its move a file may be removed, replaced by another, or its target
    // taken by another program. The removed one is reported, the replacement is moved, the other
    // gets a free name; nothing is replaced, lost or left journaled as a move begun.
    void fileChangedBetweenPlanningAndMove()
    {
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        // Four files of one batch, all planned together.
        for (const char *name : {"first.txt", "removed.txt", "replaced.txt", "taken.txt"})
            TestEnvironment::write_file(watch + QLatin1Char('/') + QLatin1String(name), "planned");
        QStringList moved;
        QVector<ActionIntent> begun;
        // Runs on each move line; only the first one makes the changes.
        on_line = [&](const QString &message) {
            if (!message.startsWith(QStringLiteral("Successfully moved ")))
                return;
            moved << message;
            if (moved.size() > 1)
                return;
            // The first move is made, the others are planned and journaled: each of the three
            // that lies in the watch folder still meets its change now.
            begun = ActionIntent::unfinished();
            // The third space-separated word of "Successfully moved SRC to TGT" is the source
            // path.
            const QString first_moved = message.section(QLatin1Char(' '), 2, 2);
            for (const char *name : {"removed.txt", "replaced.txt", "taken.txt"}) {
                const QString path = watch + QLatin1Char('/') + QLatin1String(name);
                // The file already moved met no change.
                if (path == first_moved)
                    continue;
                if (qstrcmp(name, "removed.txt") == 0) {
                    QVERIFY(QFile::remove(path));
                } else if (qstrcmp(name, "replaced.txt") == 0) {
                    const QString other = TestEnvironment::write_file(base + QStringLiteral("/other.txt"), "new");
                    // Renamed over the planned file, so the path now names another file, with
                    // content "new".
                    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
                } else {
                    // Another program's file appears at the target name.
                    TestEnvironment::write_file(docs + QLatin1Char('/') + QLatin1String(name), "theirs");
                }
            }
        };
        EventHandler handler(watch, notifier());
        handler.process_existing_files();

        QCOMPARE(begun.size(), 4);  // every move was journaled as begun before the first was made
        QVERIFY(ActionIntent::unfinished().isEmpty());
        QCOMPARE(QDir(watch).entryList(QDir::Files), QStringList());
        const auto in_docs = [&docs](const char *name) {
            return TestEnvironment::read_file(docs + QLatin1Char('/') + QLatin1String(name));
        };
        QCOMPARE(in_docs("first.txt"), QByteArray("planned"));
        // Whichever of the three was moved first met no change.
        const bool removed_first = moved.first().contains(QStringLiteral("/removed.txt "));
        const bool replaced_first = moved.first().contains(QStringLiteral("/replaced.txt "));
        const bool taken_first = moved.first().contains(QStringLiteral("/taken.txt "));
        // The removed file reaches Docs only if it was the first one moved.
        QCOMPARE(QFileInfo::exists(docs + QStringLiteral("/removed.txt")), removed_first);
        QCOMPARE(in_docs("replaced.txt"), QByteArray(replaced_first ? "planned" : "new"));
        QCOMPARE(in_docs("taken.txt"), QByteArray(taken_first ? "planned" : "theirs"));
        // A taken target was not replaced: the planned file got the free name taken_1.txt.
        if (!taken_first)
            QCOMPARE(in_docs("taken_1.txt"), QByteArray("planned"));
        // The only ERROR line allowed is the failed move of the removed file.
        QCOMPARE(sequence.filter(QRegularExpression(QStringLiteral("^ERROR (?!Failed to move .*/removed.txt)"))),
                 QStringList());

        // The journal and the activity log name each file where it lies now.
        QStringList journaled;
        for (const ActionJournal &move : ActionJournal::latest_run()) {
            QVERIFY2(QFileInfo::exists(move.target.text()), qPrintable(move.target.text()));
            journaled << QStringLiteral("Successfully moved %1 to %2").arg(move.source.text(), move.target.text());
        }
        // The journal, the activity log and the observed move lines agree in content and in order.
        QCOMPARE(journaled, entries(QStringLiteral("File Sorting Activity")).filter(QStringLiteral("Successfully")));
        QCOMPARE(journaled, moved);
    }

    // A handler whose single watch folder does not exist: the pass logs one failure, stores it and
    // notifies once.
    void sortPassWithoutWatchFolder()
    {
        const QString missing = base + QStringLiteral("/missing");
        EventHandler handler(missing, notifier());
        sequence.clear();
        handler.process_existing_files();

        const QString failure =
            QStringLiteral("Failed to list watch folder: %1. Error: No such file or directory").arg(missing);
        QCOMPARE(sequence, QStringList({QStringLiteral("ERROR ") + failure, QStringLiteral("NOTIFY 1")}));
        QCOMPARE(all_entries(),
                 QStringList{QStringLiteral("File Sorting Activity | ") + failure + QStringLiteral(" | 0")});
    }

    // A watch folder moved away while a pass goes over the folders: its files are reported as not
    // moved and lie where the folder went; the other folder's files are sorted.
    void watchFolderMovedAwayDuringAPass()
    {
        const QString second = base + QStringLiteral("/second");
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        TestEnvironment::write_file(second + QStringLiteral("/b.txt"), "b");
        TestEnvironment::write_file(second + QStringLiteral("/c.txt"), "c");
        // Renames the second watch folder right after the first folder's file has moved, before
        // the pass reaches the second folder.
        on_line = [&](const QString &message) {
            if (message.startsWith(QStringLiteral("Successfully moved ") + watch))
                QDir().rename(second, second + QStringLiteral("-moved"));
        };
        // Folders are passed in list order: watch first, then second.
        EventHandler handler(QStringList{watch, second}, notifier());
        const EventHandler::Pass pass = handler.process_existing_files();
        QCOMPARE(pass.moved, 1);
        QCOMPARE(pass.left, 2);
        QCOMPARE(QDir(docs).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(TestEnvironment::read_file(second + QStringLiteral("-moved/b.txt")), QByteArray("b"));
        QCOMPARE(TestEnvironment::read_file(second + QStringLiteral("-moved/c.txt")), QByteArray("c"));
        // Each of b.txt and c.txt gets exactly one failed-move line naming its old path.
        for (const QString &name : {QStringLiteral("b.txt"), QStringLiteral("c.txt")})
            QCOMPARE(sequence.filter(QStringLiteral("ERROR Failed to move %1/%2 to ").arg(second, name)).size(), 1);
        QCOMPARE(ActionJournal::latest_run().size(), 1);
    }

    // The preview and the pass go over the watch folders in list order, a folder that can't be
    // listed passed over, and agree on every file: the preview names the folder each entry lies
    // in and the target the pass then gives it. A file whose rule sends it into the other watch
    // folder moves there; one that lies in its rule's folder already stays.
    void previewAndPassOverTwoFolders()
    {
        const QString second = base + QStringLiteral("/second");
        const QString missing = base + QStringLiteral("/missing");
        const QString docs = base + QStringLiteral("/Docs");
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs);
        // Sends pdf files into the second watch folder.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), second);
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        TestEnvironment::write_file(watch + QStringLiteral("/to-second.pdf"));
        TestEnvironment::write_file(second + QStringLiteral("/b.txt"));
        TestEnvironment::write_file(second + QStringLiteral("/stays.pdf"));
        TestEnvironment::write_file(docs + QStringLiteral("/b.txt"));  // taken: b.txt gets b_1.txt
        // A subfolder, which the preview lists as a row without a target.
        QVERIFY(QDir().mkpath(second + QStringLiteral("/sub")));
        const QStringList folders{watch, missing, second};

        QVector<RulePreview::Row> rows;
        const std::atomic<bool> cancelled{false};
        // The preview returns the missing folder's listing failure as text and goes on with the
        // next folder.
        const QString failure =
            RulePreview::read(folders, cancelled, [&rows](const QVector<RulePreview::Row> &batch) { rows += batch; });
        QCOMPARE(failure, QStringLiteral("Cannot read %1: No such file or directory").arg(missing));
        QStringList previewed;
        QStringList order;
        for (const RulePreview::Row &row : qAsConst(rows)) {
            previewed << row.folder + QLatin1Char('|') + row.name + QLatin1Char('|') + row.target;
            // Records each folder once, in the order its rows arrived.
            if (order.isEmpty() || order.last() != row.folder)
                order << row.folder;
        }
        QCOMPARE(order, QStringList({watch, second}));
        previewed.sort();
        // Sorted, the rows are second's b.txt, stays.pdf and sub, then watch's a.txt and
        // to-second.pdf, since "second" sorts before "watch"; indices 0, 3 and 4 are the rows with
        // targets.
        QCOMPARE(previewed,
                 QStringList({second + QStringLiteral("|b.txt|") + docs + QStringLiteral("/b_1.txt"),
                              second + QStringLiteral("|stays.pdf|"), second + QStringLiteral("|sub|"),
                              watch + QStringLiteral("|a.txt|") + docs + QStringLiteral("/a.txt"),
                              watch + QStringLiteral("|to-second.pdf|") + second + QStringLiteral("/to-second.pdf")}));

        EventHandler handler(folders, notifier());
        const EventHandler::Pass pass = handler.process_existing_files();
        // Unlike the preview, the pass reports no failure for the missing folder.
        QCOMPARE(pass.failure, QString());
        // Three files moved and stays.pdf left.
        QCOMPARE(pass.moved, 3);
        QCOMPARE(pass.left, 1);
        QStringList moved;
        for (const ActionJournal &move : ActionJournal::latest_run())
            moved << move.source.parent().text() + QLatin1Char('|') + move.source.file_name().text() + QLatin1Char('|')
                    + move.target.text();
        moved.sort();
        // Each move matches its preview row in folder, name and target.
        QCOMPARE(moved, QStringList({previewed.at(0), previewed.at(3), previewed.at(4)}));
        // The file that arrived in the second folder during the pass is not examined by it.
        QCOMPARE(entries(QStringLiteral("File Sorted")).size(), 4);
        QVERIFY(QFileInfo::exists(second + QStringLiteral("/to-second.pdf")));
        QVERIFY(entries(QStringLiteral("File Sorting Activity"))
                    .contains(QStringLiteral("File %1/stays.pdf already lies in its destination folder %1; it stays "
                                             "where it is.")
                                  .arg(second)));
    }
};

// Builds main() with a QCoreApplication and no GUI; the moc include compiles the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(TestSortFile)
#include "TestSortFile.moc"
