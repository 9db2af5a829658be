/*
 * Drives the folder setup guide through its buttons and checks what each run leaves behind: the
 * folders under the watch folder, the stored file types and sorting rules, the message boxes
 * shown, and the refreshes asked of the window it serves. MessageBox and InputDialog are put into
 * testing mode once, so prompts take queued answers and every box shown is recorded instead of
 * waiting for a user. Before each test, init empties the database and those records, makes a fresh
 * numbered watch folder and saves it as the default path, so a guide made afterwards reads that
 * folder. Each run queues the answer to the name prompt first and then clicks the level's Start
 * button, because the click is what raises the prompt.
 */
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "core/Locations.h"
#include "mainwindow/MainForm.h"
#include "setup/FolderSetupWindow.h"
#include "setup/SetupCategories.h"
#include "setup/SetupWindow.h"
#include "store/Database.h"
#include "store/DefaultPath.h"
#include "store/FileTypes.h"
#include "store/SortingRule.h"
#include "ui/InputDialog.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {

// Text of the information box that ends a run which created everything; it is compared whole, so
// any change to the guide's wording must be made here too.
const QString complete_text =
    QStringLiteral("Setup complete with all specified folders, subfolders, file types, and rules.");

// Lists every folder at any depth under root as a path relative to root, sorted, so results
// compare regardless of iteration order; files are skipped, and an empty root gives an empty list.
// Example: watch/SORT/Documents/pdf under root watch/SORT yields Documents/pdf.
QStringList folders_below(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Titles of all boxes recorded since the last clearShown, in the order shown, so whole sequences
// such as a question followed by completion can be compared.
QStringList box_titles()
{
    QStringList titles;
    for (const MessageBox::Shown &box : MessageBox::shown())
        titles << box.title;
    return titles;
}

// Counts stored rules with exactly this file type, enabled or not and whatever their destination,
// so a type sorted into two categories counts 2.
int rules_for(const QString &extension)
{
    int count = 0;
    for (const SortingRule &rule : SortingRule::all())
        count += rule.file_type == extension ? 1 : 0;
    return count;
}

// The window a guide serves, as the guide sees it: it records the refreshes asked of it.
class ServedWindow : public SetupWindow
{
public:
    QWidget *widget() override { return &shown; }
    // Only records the refresh; basicOnEmptyDatabase expects rules and then logs, once each, per
    // completed run.
    void populate_rules() override { refreshed << QStringLiteral("rules"); }
    void populate_logs() override { refreshed << QStringLiteral("logs"); }

    QWidget shown;
    // Refresh names in the order they were asked; init makes a new window for every test, so the
    // list never carries over between tests.
    QStringList refreshed;
};

}  // namespace

// Each private slot is one QtTest function, run in order with init before it; a slot ending in
// _data feeds its rows to the slot of the same name.
class TestFolderSetupWindow : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Made once in initTestCase and shared by the tests that trigger the menu command, so those
    // tests count, close or hide what they open.
    std::unique_ptr<MainForm> main_form;
    std::unique_ptr<ServedWindow> served;  // the window of the guides a test makes itself
    QString watch;                         // the saved watch folder of the current test
    // Numbers each test's folders, e.g. watch1, then watch2, so folders made by one test never sit
    // in the next test's watch folder.
    int test_number = 0;

    // A guide with no Qt parent, owned by the test, that reads the saved watch folder at
    // construction; a test must save any other path before calling this.
    std::unique_ptr<FolderSetupWindow> guide()
    {
        return std::make_unique<FolderSetupWindow>(load_default_path(), served.get());
    }

    // The guide that the main window opened last, if one is open.
    static FolderSetupWindow *newest_guide(const MainForm &form)
    {
        const QList<FolderSetupWindow *> open = form.findChildren<FolderSetupWindow *>();
        // Takes the last guide found, which these tests treat as the one just opened.
        return open.isEmpty() ? nullptr : open.last();
    }

    // One run as the user does it: answers the name prompt, then presses the level's button.
    void run(FolderSetupWindow &window, const QString &level, const QString &name = QStringLiteral("SORT"))
    {
        // Queued before the click because the click raises the name prompt, which takes this
        // answer.
        InputDialog::setNextResult(name, true);
        // Buttons are matched by their text, e.g. level Advanced looks for "Start Advanced Setup".
        const QString text = QStringLiteral("Start %1 Setup").arg(level);
        for (QPushButton *button : window.findChildren<QPushButton *>())
            if (button->text() == text) {
                button->click();
                // Stops at the first match so the run happens once; QFAIL is reached only when no
                // button had that text.
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no button %1").arg(text)));
    }

    // The sort folder inside this test's watch folder, e.g. watch3 joined with SORT.
    QString sort(const QString &name = QStringLiteral("SORT")) const { return Locations::join(watch, name); }

private slots:
    void initTestCase()
    {
        // Switched on before any window exists, so no box or prompt blocks the run.
        MessageBox::setTesting(true);
        InputDialog::setTesting(true);
        main_form = std::make_unique<MainForm>();
    }

    void init()
    {
        // Each test starts with no file types and no rules, so every count it checks comes from
        // its own runs.
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        InputDialog::clearRequests();
        // A new served window, so refreshed starts empty.
        served = std::make_unique<ServedWindow>();
        watch = environment.make_folder(QStringLiteral("watch%1").arg(++test_number));
        // Saved as the default so guide() and the main form's command both read this test's
        // folder.
        save_default_path(watch);
    }

    void windowLayout()
    {
        const auto window = guide();
        QCOMPARE(window->windowTitle(), QStringLiteral("OVRIN:PD - Folder Setup Guide"));
        QVERIFY(window->isWindow());
        QCOMPARE(window->parentWidget(), nullptr);
        QCOMPARE(window->size(), QSize(600, 400));
        QCOMPARE(window->minimumSize(), QSize(480, 320));
        QVERIFY(!window->windowIcon().availableSizes().isEmpty());
        // Different minimum and maximum sizes mean the window can be resized.
        QVERIFY(window->minimumSize() != window->maximumSize());
        // The guide keeps the served window it was given as its main_form.
        QCOMPARE(window->main_form, served.get());
        QCOMPARE(window->tabs->count(), 2);
        const QStringList levels = {QStringLiteral("Basic"), QStringLiteral("Advanced")};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(window->tabs->tabText(i), levels[i] + QStringLiteral(" Setup"));
            QWidget *page = window->tabs->widget(i);
            const QLabel *heading = page->findChild<QLabel *>();
            QCOMPARE(heading->text(), QStringLiteral("<h2>%1 Setup</h2>").arg(levels[i]));
            QVERIFY(heading->alignment() & Qt::AlignHCenter);
            const QTextEdit *description = page->findChild<QTextEdit *>();
            QVERIFY(description->isReadOnly());
            QVERIFY(description->toPlainText().startsWith(QStringLiteral("Description:")));
            QCOMPARE(page->findChild<QPushButton *>()->text(), QStringLiteral("Start %1 Setup").arg(levels[i]));
        }
        const QString advanced = window->tabs->widget(1)->findChild<QTextEdit *>()->toHtml();
        // Checked in the HTML, not the plain text, so the italic styling of that phrase is checked
        // too.
        QVERIFY(advanced.contains(QStringLiteral("font-style:italic;\">smart sorting")));
        QVERIFY(advanced.contains(QStringLiteral("Here's what the Advanced Setup entails:")));
    }

    void basicOnEmptyDatabase()
    {
        const auto window = guide();
        run(*window, QStringLiteral("Basic"), QStringLiteral("Sorted"));

        QCOMPARE(InputDialog::requests().size(), 1);
        QCOMPARE(InputDialog::requests().first().title, QStringLiteral("Sort Folder Name"));
        QCOMPARE(InputDialog::requests().first().label, QStringLiteral("Enter the folder name for sorting:"));
        // SORT is offered as the default text, even though the answer actually used is Sorted.
        QCOMPARE(InputDialog::requests().first().text, QStringLiteral("SORT"));
        QCOMPARE(InputDialog::requests().first().parent, window.get());
        // A completed run refreshes the rules tab before the logs tab.
        QCOMPARE(served->refreshed, QStringList({QStringLiteral("rules"), QStringLiteral("logs")}));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::last().kind, MessageBox::Kind::Information);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Setup Complete"));
        QCOMPARE(MessageBox::last().text, complete_text);

        // Basic on an empty database stores 96 file types and one rule for each type, so both
        // counts are 96.
        QCOMPARE(FileTypes::all().size(), 96);
        const QVector<SortingRule> rules = SortingRule::all();
        QCOMPARE(rules.size(), 96);
        const QString sort_folder = sort(QStringLiteral("Sorted"));
        for (const SortingRule &rule : rules) {
            QCOMPARE(rule.keyword, QStringLiteral("*"));
            QVERIFY(rule.enabled);
            QCOMPARE(rule.priority, 0);
            // Each rule points into one of the basic category folders directly under the typed
            // sort folder, with keyword *, priority 0 and enabled.
            QVERIFY(SetupCategories::basic_folders().contains(QFileInfo(rule.destination).fileName()));
            QCOMPARE(QFileInfo(rule.destination).path(), sort_folder);
        }
        // In Basic, pdf has exactly one rule, into Documents; Advanced gives pdf two.
        QCOMPARE(rules_for(QStringLiteral("pdf")), 1);
        QCOMPARE(FileTypes::get_by_text(QStringLiteral("pdf")).file_type, QStringLiteral("pdf"));
        for (const SortingRule &rule : rules)
            if (rule.file_type == QLatin1String("pdf"))
                QCOMPARE(rule.destination, Locations::join(sort_folder, QStringLiteral("Documents")));
        QStringList basic = SetupCategories::basic_folders();
        basic.sort();
        // Only the category folders are made, with no deeper levels, so the sorted listing equals
        // the sorted category list.
        QCOMPARE(folders_below(sort_folder), basic);
    }

    void advancedOnEmptyDatabase()
    {
        const auto window = guide();
        run(*window, QStringLiteral("Advanced"));

        QCOMPARE(box_titles(), QStringList({QStringLiteral("Setup Complete")}));
        // Advanced stores 140 types but 148 rules, because the 8 types listed below each get a
        // rule in two categories: 140 + 8 = 148.
        QCOMPARE(FileTypes::all().size(), 140);
        const QVector<SortingRule> rules = SortingRule::all();
        QCOMPARE(rules.size(), 148);
        QSet<QString> destinations;
        for (const SortingRule &rule : rules) {
            QCOMPARE(rule.keyword, QStringLiteral("*"));
            QVERIFY(rule.enabled);
            QCOMPARE(rule.priority, 0);
            // Each destination is a folder named after its file type, and it must exist on disk.
            QCOMPARE(QFileInfo(rule.destination).fileName(), rule.file_type);
            QVERIFY(QFileInfo(rule.destination).isDir());
            destinations << rule.destination;
        }
        // All 148 destinations differ, so the two rules of a doubled type point into different
        // categories.
        QCOMPARE(destinations.size(), 148);
        for (const QString &twice :
             QStringList{QStringLiteral("pdf"), QStringLiteral("svg"), QStringLiteral("eps"), QStringLiteral("ai"),
                         QStringLiteral("obj"), QStringLiteral("c"), QStringLiteral("cpp"), QStringLiteral("java")})
            QCOMPARE(rules_for(twice), 2);

        const QStringList folders = folders_below(sort());
        int categories = 0;
        int extensions = 0;
        for (const QString &folder : folders)
            (folder.contains(QLatin1Char('/')) ? extensions : categories)++;
        QCOMPARE(categories, 18);
        QCOMPARE(extensions, 148);
        // Category names keep their blanks and ampersands in the folder names on disk.
        QVERIFY(folders.contains(QStringLiteral("Design & CAD/dwg")));
        QVERIFY(folders.contains(QStringLiteral("Scientific & Engineering/ipynb")));
        QVERIFY(folders.contains(QStringLiteral("Scripts & Executables")));
        const QString dwg =
            Locations::join(Locations::join(sort(), QStringLiteral("Design & CAD")), QStringLiteral("dwg"));
        QCOMPARE(rules_for(QStringLiteral("dwg")), 1);
        bool found = false;
        for (const SortingRule &rule : rules)
            found = found || rule.destination == dwg;
        QVERIFY(found);
    }

    void basicAfterAdvancedAddsNothing()
    {
        const auto window = guide();
        run(*window, QStringLiteral("Advanced"));
        // Cleared so the titles checked below come only from the Basic run.
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(*window, QStringLiteral("Basic"));
        // The sort folder made by Advanced raises the Setup Incomplete question first; after Yes
        // the run still completes.
        QCOMPARE(box_titles(), QStringList({QStringLiteral("Setup Incomplete"), QStringLiteral("Setup Complete")}));
        QCOMPARE(MessageBox::last().text, complete_text);
        // Basic adds rules only for types it stores itself (see basicSkipsTypesKnownBefore), and
        // Advanced already stored all of its types, so the counts stay at 140 and 148.
        QCOMPARE(FileTypes::all().size(), 140);
        QCOMPARE(SortingRule::all().size(), 148);

        // Under a new name Basic still makes the folders, but no rules.
        run(*window, QStringLiteral("Basic"), QStringLiteral("Other"));
        // Basic's 9 category folders under the new name.
        QCOMPARE(folders_below(sort(QStringLiteral("Other"))).size(), 9);
        QCOMPARE(SortingRule::all().size(), 148);
    }

    void advancedAfterBasicAdds148Rules()
    {
        const auto window = guide();
        run(*window, QStringLiteral("Basic"));
        // Answered Yes because Basic already made the sort folder.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(*window, QStringLiteral("Advanced"));
        QCOMPARE(FileTypes::all().size(), 140);
        // Advanced does not skip the types Basic stored: its 148 rules point at extension folders,
        // which no Basic rule matches, so the total is 96 + 148.
        QCOMPARE(SortingRule::all().size(), 96 + 148);
        // 18 categories, which include Basic's 9, plus 148 extension folders.
        QCOMPARE(folders_below(sort()).size(), 18 + 148);

        // The same run again finds everything in place.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(*window, QStringLiteral("Advanced"));
        // On the rerun, every rule it would make is already present, so it adds none.
        QCOMPARE(SortingRule::all().size(), 96 + 148);
    }

    void emptyOrCancelledNameUsesSORT_data()
    {
        // Two ways the prompt gives no usable name: cancelled, where the typed text is ignored,
        // and accepted while empty.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancelled") << QStringLiteral("ignored") << false;
        QTest::newRow("empty") << QString() << true;
    }

    void emptyOrCancelledNameUsesSORT()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirmed);
        const auto window = guide();
        InputDialog::setNextResult(typed, confirmed);
        // get_sort_folder_name asks the prompt itself and falls back to SORT.
        QCOMPARE(window->get_sort_folder_name(), QStringLiteral("SORT"));

        // Queued again because create_default_folders prompts on its own.
        InputDialog::setNextResult(typed, confirmed);
        window->create_default_folders(QStringLiteral("Basic"));
        QVERIFY(QFileInfo(sort()).isDir());
        // Only SORT appears in the watch folder; no folder is made from the ignored text or from
        // an empty name.
        QCOMPARE(QDir(watch).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({QStringLiteral("SORT")}));
        QCOMPARE(SortingRule::all().size(), 96);
    }

    // A complete setup closes the guide, after the tabs were refreshed; one that did not complete
    // leaves it open for another try.
    void closesOnceComplete_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existing");  // the sort folder is there, and the question is answered No
        QTest::addColumn<bool>("closed");
        QTest::newRow("complete") << QStringLiteral("SORT") << false << true;
        QTest::newRow("complete, existing folder answered Yes") << QStringLiteral("SORT") << true << true;
        // Answering No leaves the guide open, with no completion box.
        QTest::newRow("existing folder answered No") << QStringLiteral("SORT") << true << false;
        // A name with a slash is refused before anything is made, so the guide stays open.
        QTest::newRow("name refused") << QStringLiteral("a/b") << false << false;
    }

    void closesOnceComplete()
    {
        QFETCH(QString, name);
        QFETCH(bool, existing);
        QFETCH(bool, closed);
        if (existing) {
            // The folder must exist before the run so the question is asked; the queued answer
            // matches the outcome this row expects.
            QDir().mkpath(sort());
            MessageBox::setNextAnswer(closed ? QMessageBox::Yes : QMessageBox::No);
        }
        const auto window = guide();
        window->show();
        // Shown and exposed first, so isVisible afterwards tells whether the run closed the guide.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        run(*window, QStringLiteral("Basic"), name);
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(box_titles().contains(QStringLiteral("Setup Complete")), closed);
    }

    void existingFolderAnsweredNoChangesNothing_data()
    {
        QTest::addColumn<QString>("level");
        QTest::newRow("Basic") << QStringLiteral("Basic");
        QTest::newRow("Advanced") << QStringLiteral("Advanced");
    }

    void existingFolderAnsweredNoChangesNothing()
    {
        QFETCH(QString, level);
        QDir().mkpath(sort());
        const auto window = guide();
        MessageBox::setNextAnswer(QMessageBox::No);
        run(*window, level);
        // Only the question appears; answering No ends the run without a further box.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::last().kind, MessageBox::Kind::Question);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Setup Incomplete"));
        QCOMPARE(MessageBox::last().text, QStringLiteral("Folders are already setup. Do you want to add rules now?"));
        // At either level, nothing is made inside the existing sort folder and nothing is stored.
        QCOMPARE(folders_below(sort()), QStringList());
        QCOMPARE(FileTypes::all().size(), 0);
        QCOMPARE(SortingRule::all().size(), 0);
    }

    void existingFolderAnsweredYesRecreatesCategories_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("categories");
        QTest::newRow("Basic") << QStringLiteral("Basic") << 9;
        QTest::newRow("Advanced") << QStringLiteral("Advanced") << 18;
    }

    void existingFolderAnsweredYesRecreatesCategories()
    {
        QFETCH(QString, level);
        QFETCH(int, categories);
        const auto window = guide();
        run(*window, level);
        // Removes the category folders but keeps the sort folder, so the second run finds it and
        // asks the question.
        for (const QString &entry : QDir(sort()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(QDir(Locations::join(sort(), entry)).removeRecursively());
        QCOMPARE(folders_below(sort()), QStringList());

        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(*window, level);
        // After Yes the categories are made again: 9 for Basic, 18 for Advanced.
        QCOMPARE(QDir(sort()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), categories);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Setup Complete"));
    }

    void disabledTwinDoesNotCount()
    {
        const QString documents = Locations::join(sort(), QStringLiteral("Documents"));
        // A disabled txt rule into Documents, stored before the run with no file type.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), documents, 0, false);
        const auto window = guide();
        run(*window, QStringLiteral("Basic"));
        // Basic still adds its own enabled txt rule next to the disabled one: 96 + 1 = 97 rules.
        QCOMPARE(SortingRule::all().size(), 97);
        QCOMPARE(rules_for(QStringLiteral("txt")), 2);
        int enabled = 0;
        for (const SortingRule &rule : SortingRule::all())
            if (rule.file_type == QLatin1String("txt")) {
                QCOMPARE(rule.destination, documents);
                enabled += rule.enabled ? 1 : 0;
            }
        QCOMPARE(enabled, 1);
    }

    void changedPriorityStillCounts()
    {
        const auto window = guide();
        run(*window, QStringLiteral("Advanced"));
        SortingRule changed = SortingRule::all().at(10);
        changed.priority = 5;
        changed.save();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(*window, QStringLiteral("Advanced"));
        QCOMPARE(SortingRule::all().size(), 148);
        // A rule that differs only in priority counts as present, so the rerun adds none and keeps
        // the priority at 5.
        QCOMPARE(SortingRule::get_by_id(changed.id).priority, 5);
    }

    void basicSkipsTypesKnownBefore()
    {
        // mp3 is stored as a type, without any rule, before the run.
        FileTypes::create(QStringLiteral("mp3"));
        const auto window = guide();
        run(*window, QStringLiteral("Basic"));
        QCOMPARE(FileTypes::all().size(), 96);
        // The type count stays at 96 because mp3 is one of Basic's types; the rules drop to 95
        // because Basic makes rules only for the types it stores itself.
        QCOMPARE(SortingRule::all().size(), 95);
        QCOMPARE(rules_for(QStringLiteral("mp3")), 0);
    }

    // A regular file stands where the run must make a folder: the run stops there with the
    // folder and the reason, and keeps what it made before.
    void uncreatableFolderStopsTheRun_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("blocker");  // relative to the watch folder; "" blocks the watch folder itself
        QTest::addColumn<bool>("sort_exists");
        QTest::addColumn<QString>("failing");  // relative to the watch folder
        QTest::addColumn<int>("types");
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("reason");  // "" for the system's own wording
        const QString file_there = QStringLiteral("a file with that name is already there");
        // The watch folder is replaced by a file: the run fails at SORT itself, stores nothing,
        // and reports the system's own reason.
        QTest::newRow("watch folder is a file") << "Basic"
                                                << "" << false << "SORT" << 0 << 0 << "";
        // SORT is a file; after the question is answered Yes, the run fails at the first category,
        // Documents.
        QTest::newRow("sort folder is a file") << "Basic"
                                               << "SORT" << true << "SORT/Documents" << 0 << 0 << "";
        // The run fails at Audios after 36 types and rules were stored, and the reason is the
        // guide's own wording.
        QTest::newRow("category folder is a file") << "Basic"
                                                   << "SORT/Audios" << true << "SORT/Audios" << 36 << 36 << file_there;
        // Advanced fails at Documents/pdf; at that point 3 types but only 2 rules are expected.
        QTest::newRow("extension folder is a file")
            << "Advanced"
            << "SORT/Documents/pdf" << true << "SORT/Documents/pdf" << 3 << 2 << file_there;
    }

    void uncreatableFolderStopsTheRun()
    {
        QFETCH(QString, level);
        QFETCH(QString, blocker);
        QFETCH(bool, sort_exists);
        QFETCH(QString, failing);
        QFETCH(int, types);
        QFETCH(int, rules);
        QFETCH(QString, reason);
        // An empty blocker turns the watch folder itself into a file; otherwise the file is
        // written at the relative path.
        if (blocker.isEmpty()) {
            QVERIFY(QDir(watch).removeRecursively());
            TestEnvironment::write_file(watch);
        } else {
            TestEnvironment::write_file(QDir(watch).filePath(blocker));
        }
        const auto window = guide();
        if (sort_exists)
            MessageBox::setNextAnswer(QMessageBox::Yes);
        run(*window, level);

        // Native separators, because the message shows the path that way.
        const QString failing_path = QDir::toNativeSeparators(QDir(watch).filePath(failing));
        QCOMPARE(MessageBox::last().kind, MessageBox::Kind::Critical);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Setup Error"));
        const QString lead = QStringLiteral("Could not create the folder %1: ").arg(failing_path);
        QVERIFY2(MessageBox::last().text.startsWith(lead), qPrintable(MessageBox::last().text));
        if (reason.isEmpty())
            QVERIFY(MessageBox::last().text.size() > lead.size());
        else
            QCOMPARE(MessageBox::last().text, lead + reason);
        QVERIFY(!box_titles().contains(QStringLiteral("Setup Complete")));
        QCOMPARE(FileTypes::all().size(), types);
        QCOMPARE(SortingRule::all().size(), rules);
        // Every rule that was kept points to a folder that really exists.
        for (const SortingRule &rule : SortingRule::all())
            QVERIFY(QFileInfo(rule.destination).isDir());
    }

    void notASingleFolderNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("parent path") << QStringLiteral("../outside");
        QTest::newRow("absolute") << QStringLiteral("/tmp/elsewhere");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("blanks") << QStringLiteral("   ");
    }

    void notASingleFolderNameIsRefused()
    {
        QFETCH(QString, name);
        // The listing beside the watch folder, used later to show that ../outside made nothing
        // next to it.
        const QStringList around_watch =
            QDir(QFileInfo(watch).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const auto window = guide();
        run(*window, QStringLiteral("Basic"), name);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::last().kind, MessageBox::Kind::Warning);
        QCOMPARE(MessageBox::last().parent, window.get());
        QCOMPARE(MessageBox::last().title, QStringLiteral("Invalid Folder Name"));
        QCOMPARE(MessageBox::last().text,
                 QStringLiteral("\"%1\" is not a single folder name. The sort folder name may not contain \"/\" or "
                                "\"\\\", be \".\" or \"..\", or consist only of blanks.")
                     .arg(name));
        // Nothing was made in, beside or outside the watch folder.
        QCOMPARE(QDir(watch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(QFileInfo(watch).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), around_watch);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/elsewhere")));
        QCOMPARE(FileTypes::all().size(), 0);
        QCOMPARE(SortingRule::all().size(), 0);
    }

    void namesWithBlanksAndSymbolsAreUsedUnchanged()
    {
        const auto window = guide();
        // Leading and trailing blanks are kept, not trimmed; only a name made of blanks alone is
        // refused.
        run(*window, QStringLiteral("Basic"), QStringLiteral(" My Sort & Co. "));
        QVERIFY(QFileInfo(sort(QStringLiteral(" My Sort & Co. "))).isDir());
        QCOMPARE(MessageBox::last().title, QStringLiteral("Setup Complete"));
    }

    // The guide works in the folder it is given, also when the saved watch folder is another.
    void guideWorksInTheFolderItIsGiven()
    {
        // A folder other than the saved watch folder.
        const QString given = environment.make_folder(QStringLiteral("given%1").arg(test_number));
        FolderSetupWindow window(given, served.get());
        QCOMPARE(window.desktop_path, given);
        run(window, QStringLiteral("Basic"));
        QVERIFY(QFileInfo(Locations::join(given, QStringLiteral("SORT"))).isDir());
        // The saved watch folder gets no SORT.
        QVERIFY(!QFileInfo::exists(sort()));
        QCOMPARE(MessageBox::last().title, QStringLiteral("Setup Complete"));
    }

    void emptySavedWatchFolderIsRefused()
    {
        // An empty saved path reaches the guide unchanged.
        save_default_path(QString());
        const auto window = guide();
        QCOMPARE(window->desktop_path, QString());
        run(*window, QStringLiteral("Basic"));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::last().kind, MessageBox::Kind::Warning);
        QCOMPARE(MessageBox::last().title, QStringLiteral("No Watch Folder"));
        QCOMPARE(MessageBox::last().text,
                 QStringLiteral("No watch folder is saved. Choose one with Set Default Folder first."));
        // The guide refuses before prompting, so no name request is recorded.
        QCOMPARE(InputDialog::requests().size(), 0);
        QCOMPARE(SortingRule::all().size(), 0);
    }

    void commandUsesTheSavedWatchFolder()
    {
        // The main form's sorting part watches a different folder, so the guide's folder must come
        // from the saved path.
        QVERIFY(WindowParts::sorting(*main_form)->watch_folder() != watch);
        WindowParts::trigger(*main_form, QStringLiteral("show_folder_setup_window"));
        QPointer<FolderSetupWindow> first = newest_guide(*main_form);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(first->isWindow());
        // Parented to the main form, yet a separate, non-modal window.
        QCOMPARE(first->parentWidget(), main_form.get());
        QVERIFY(!first->isModal());
        QCOMPARE(first->desktop_path, watch);
        // This time the guide's main_form wraps the real main form.
        QCOMPARE(first->main_form->widget(), main_form.get());

        // A guide keeps the folder it read; one opened later reads the new one.
        const QString other = environment.make_folder(QStringLiteral("other%1").arg(test_number));
        save_default_path(other);
        WindowParts::trigger(*main_form, QStringLiteral("show_folder_setup_window"));
        QPointer<FolderSetupWindow> second = newest_guide(*main_form);
        // Each trigger opens a new guide instead of reusing one that is already open.
        QVERIFY(second != first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->desktop_path, watch);
        QCOMPARE(second->desktop_path, other);

        // A closed guide is freed, also one that closed itself once its setup was complete.
        second->close();
        // Waits, processing events, until the closed guide has been deleted.
        QTRY_VERIFY(second.isNull());
        QCOMPARE(main_form->findChildren<FolderSetupWindow *>(), QList<FolderSetupWindow *>({first.data()}));
        run(*first, QStringLiteral("Basic"));
        QVERIFY(QFileInfo(sort()).isDir());
        QVERIFY(!QFileInfo::exists(
            Locations::join(WindowParts::sorting(*main_form)->watch_folder(), QStringLiteral("SORT"))));
        QVERIFY(!QFileInfo::exists(Locations::join(other, QStringLiteral("SORT"))));
        // The real rules table shows the 96 Basic rules, so the run refreshed the main form.
        QCOMPARE(WindowParts::rules_table(*main_form)->rowCount(), 96);
        // A completed run closes the guide, and the closed guide is then freed.
        QTRY_VERIFY(first.isNull());
    }

    // A window of its own, the guide still opens over the main window, not where Qt would put it.
    void commandCentresTheGuideOverTheMainWindow()
    {
        main_form->show();
        // Shown and exposed so the frame geometries are real.
        QVERIFY(QTest::qWaitForWindowExposed(main_form.get()));
        WindowParts::trigger(*main_form, QStringLiteral("show_folder_setup_window"));
        QPointer<FolderSetupWindow> shown = newest_guide(*main_form);
        QVERIFY(shown);
        const QPoint off = shown->frameGeometry().center() - main_form->frameGeometry().center();
        // The centres must lie within a Manhattan distance of 40 pixels; for example, 30 across
        // and 10 down still passes.
        QVERIFY2(off.manhattanLength() <= 40, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        shown->close();
        QTRY_VERIFY(shown.isNull());
        // Hidden again because the form is shared with later tests.
        main_form->hide();
    }

    // A guide refreshes its main window's tabs, so it goes when that window goes: at once, also
    // when no event loop runs any more.
    void guidesGoWithTheMainWindow()
    {
        // A form of its own, so deleting it leaves the shared form alone.
        auto form = std::make_unique<MainForm>();
        WindowParts::trigger(*form, QStringLiteral("show_folder_setup_window"));
        QPointer<FolderSetupWindow> first = newest_guide(*form);
        WindowParts::trigger(*form, QStringLiteral("show_folder_setup_window"));
        QPointer<FolderSetupWindow> second = newest_guide(*form);
        QVERIFY(first && second && first != second);
        form.reset();
        // Checked at once, without processing events, so the guides must be deleted together with
        // the form and not later.
        QVERIFY(first.isNull() && second.isNull());
    }

    // The saved watch folder can't be read when the program folder can't be made; the command says
    // so and the program goes on.
    void programFolderThatCannotBeMadeOpensNoGuide()
    {
        // Kept so the variable can be restored for the rest of the run.
        const QByteArray root = qgetenv("OVRIN_ROOT");
        // A regular file named blocker sits where the root path needs a folder, so making the
        // program folder fails with Not a directory.
        const QString blocker =
            TestEnvironment::write_file(Locations::join(environment.home(), QStringLiteral("blocker")));
        qputenv("OVRIN_ROOT", Locations::join(blocker, QStringLiteral("OVRIN")).toLocal8Bit());
        // Read while the bad root is set, so it names the folder the command tried to make.
        const QString program_folder = Locations::directory_path();
        // Counted beforehand to show that the command adds no window and no guide.
        const int windows = QApplication::topLevelWidgets().size();
        const int guides = main_form->findChildren<FolderSetupWindow *>().size();
        WindowParts::trigger(*main_form, QStringLiteral("show_folder_setup_window"));
        // Restored right after the trigger, before any check can fail and leave the bad root set.
        qputenv("OVRIN_ROOT", root);

        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().parent, main_form.get());
        QCOMPARE(MessageBox::last().title, QStringLiteral("Create Defaults"));
        QCOMPARE(MessageBox::last().text,
                 QStringLiteral("Cannot create the folder %1: Not a directory").arg(program_folder));
        QCOMPARE(main_form->findChildren<FolderSetupWindow *>().size(), guides);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void databaseFailureStopsTheRun()
    {
        // Dropping the rules table makes storing the first rule fail.
        Database::connection().run(QStringLiteral("DROP TABLE \"sortingrule\""));
        const auto window = guide();
        run(*window, QStringLiteral("Basic"));
        // The tables are made again at once, so the checks below and later tests can query the
        // database.
        Database::open_and_create_tables();
        QCOMPARE(MessageBox::last().kind, MessageBox::Kind::Critical);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Setup Error"));
        QVERIFY2(MessageBox::last().text.startsWith(QStringLiteral("Could not store the file types and rules: ")),
                 qPrintable(MessageBox::last().text));
        QVERIFY(!box_titles().contains(QStringLiteral("Setup Complete")));
        QCOMPARE(FileTypes::all().size(), 1);  // the first type was stored before the rule failed
    }
};

// Runs the tests inside a QApplication, which the widgets need.
QTEST_MAIN(TestFolderSetupWindow)

#include "TestFolderSetupWindow.moc"
