/*
 * Qt Test cases drive the main window's rule commands (add, edit, remove, toggle, move up and move
 * down) through WindowParts::trigger, keys and double clicks on the Rules table, the tray menu and
 * scripted modal dialogs. After each command they check the message boxes recorded by MessageBox
 * in testing mode, the rules in the store and the rows of the Rules table. init empties the
 * database and builds a fresh MainForm before each test. cleanup destroys the window and drops the
 * 'refuse' trigger that the failure tests install, so no trigger carries over to the next test.
 * Rules are written straight to the store with make_rule and shown with populate_rules before a
 * command runs; onNextModal callbacks registered beforehand answer the dialogs, and
 * confirm_next_removal pre-answers Remove Rule's question.
 */
#include "Boxes.h"
#include "ModalDialog.h"
#include "TestEnvironment.h"
#include "VerifyThrowsException.h"
#include "WindowParts.h"

#include "core/Locations.h"
#include "mainwindow/MainForm.h"
#include "rules/RuleDialog.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "store/Transaction.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

// Stores a rule with file type pdf and a destination built from the keyword, so keyword "a" gives
// /dest/a. Later checks of the Destination column and of re-created rules rely on that pattern.
SortingRule make_rule(const QString &keyword, int priority, bool enabled = true)
{
    return SortingRule::create(keyword, QStringLiteral("pdf"), QStringLiteral("/dest/") + keyword, priority, enabled);
}

// Keywords in the order SortingRule::all returns them. This checks the store itself, apart from
// whatever the table shows after a command.
QStringList keywords_in_store()
{
    QStringList keywords;
    for (const SortingRule &rule : SortingRule::all())
        keywords << rule.keyword;
    return keywords;
}

// Reads the item of the given column in every row, top to bottom, so the table's displayed order
// can be compared as one list.
QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

// Remove Rule asks before it removes, with No as the default: the next question is answered Yes.
void confirm_next_removal()
{
    MessageBox::setNextAnswer(QMessageBox::Yes);
}

// For Remove Rule, its question about `rows` rows and then one box; for the other commands, the
// one box.
void expect_box_after_removal_question(const QString &command, int rows, const QWidget *parent, MessageBox::Kind kind,
                                       const QString &title, const QString &text)
{
    // Only remove_rule asks a question first; for the other commands the single box is checked by
    // expect_box alone.
    if (command != QLatin1String("remove_rule")) {
        expect_box(parent, kind, title, text);
        return;
    }
    // Exactly two boxes: the question, then the outcome. With rows 3 the question reads "Remove
    // the 3 selected rule(s)?".
    QCOMPARE(MessageBox::shown().size(), 2);
    const MessageBox::Shown question = MessageBox::shown().first();
    QCOMPARE(kind_name(question.kind), kind_name(MessageBox::Kind::Question));
    QCOMPARE(question.parent, parent);
    QCOMPARE(question.title, QStringLiteral("Remove Rule"));
    QCOMPARE(question.text, QStringLiteral("Remove the %1 selected rule(s)?").arg(rows));
    const MessageBox::Shown box = MessageBox::last();
    QCOMPARE(kind_name(box.kind), kind_name(kind));
    QCOMPARE(box.parent, parent);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
}

}  // namespace

// Test object run by QTEST_MAIN. Each private slot is a test, a slot ending in _data supplies its
// rows, and init and cleanup run around every test.
class TestRuleCommands : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // The window under test is rebuilt by init and destroyed in cleanup before the trigger is
    // dropped. reset() ends its life at that point.
    std::unique_ptr<MainForm> window;

    // Looked up through WindowParts on every call, so it follows the window that init created for
    // the current test.
    QTableWidget *table() const { return WindowParts::rules_table(*window); }

    // Selects the given cells (row, column) without moving the current cell.
    void selectCells(const QList<QPoint> &cells)
    {
        // QPoint x is the row and y the column, so {1, 2} selects row 1, column 2. Select adds to
        // the existing selection, so cells accumulate across calls.
        for (const QPoint &cell : cells)
            table()->selectionModel()->select(table()->model()->index(cell.x(), cell.y()), QItemSelectionModel::Select);
    }

    // setCurrentCell moves the current cell to column 0 of the row and also selects it; the remove
    // tests that use this expect a one-row question.
    void selectRowAsCurrent(int row) { table()->setCurrentCell(row, 0); }

private slots:
    // Set once for the whole run, so boxes are recorded with preset answers rather than waiting
    // for a user.
    void initTestCase() { MessageBox::setTesting(true); }

    // The order matters. The database is emptied and the box record cleared before MainForm is
    // built, so the window starts on an empty store and any box it shows belongs to this test's
    // record.
    void init()
    {
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        window = std::make_unique<MainForm>();
    }

    void cleanup()
    {
        // The window is destroyed first, then the 'refuse' trigger from the failure tests is
        // dropped. IF EXISTS lets tests that made no trigger pass through.
        window.reset();
        Database::connection().run(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
    }

    void rulesTabIsTheFirstTab()
    {
        // Five columns: Keyword, File Type, Destination, Enabled and Priority.
        QCOMPARE(table()->columnCount(), 5);
        QStringList headers;
        for (int c = 0; c < 5; ++c) {
            headers << table()->horizontalHeaderItem(c)->text();
            // The short columns take what they need, the destination the rest.
            QCOMPARE(table()->horizontalHeader()->sectionResizeMode(c),
                     c == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        }
        QCOMPARE(headers,
                 QStringList({QStringLiteral("Keyword"), QStringLiteral("File Type"), QStringLiteral("Destination"),
                              QStringLiteral("Enabled"), QStringLiteral("Priority")}));
        // The table itself is tab 0, titled Rules, and the tab bar has a fixed tab width.
        QCOMPARE(WindowParts::tabs(*window)->widget(0), table());
        QCOMPARE(WindowParts::tabs(*window)->tabText(0), QStringLiteral("Rules"));
        QCOMPARE(WindowParts::tabs(*window)->styleSheet(), QStringLiteral("QTabBar::tab { width: 100px; }"));
    }

    void everyRuleListedByPriority()
    {
        // Rules are created out of priority order, and two of them share priority 1. The expected
        // rows (guide 0, off 1, on 1, late 3) show the ascending sort, the tie coming out as off
        // then on, and a disabled rule listed with No.
        const SortingRule late = make_rule(QStringLiteral("late"), 3);
        const SortingRule off = make_rule(QStringLiteral("off"), 1, false);
        const SortingRule on = make_rule(QStringLiteral("on"), 1);
        const SortingRule guide = make_rule(QStringLiteral("guide"), 0);
        WindowParts::rules_table(*window)->populate_rules();

        QCOMPARE(column(table(), 0),
                 QStringList(
                     {QStringLiteral("guide"), QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("late")}));
        QCOMPARE(
            column(table(), 1),
            QStringList({QStringLiteral("pdf"), QStringLiteral("pdf"), QStringLiteral("pdf"), QStringLiteral("pdf")}));
        QCOMPARE(column(table(), 2),
                 QStringList({QStringLiteral("/dest/guide"), QStringLiteral("/dest/off"), QStringLiteral("/dest/on"),
                              QStringLiteral("/dest/late")}));
        QCOMPARE(
            column(table(), 3),
            QStringList({QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Yes")}));
        QCOMPARE(column(table(), 4),
                 QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3")}));
        // Each row's keyword item carries the rule id under Qt::UserRole. The commands find their
        // rule through that id, which is why rowWithoutIdRefused clears it.
        const QList<qint64> ids = {guide.id, off.id, on.id, late.id};
        for (int row = 0; row < ids.size(); ++row)
            QCOMPARE(table()->item(row, 0)->data(Qt::UserRole).toLongLong(), ids[row]);
    }

    void emptyTableRefuses_data()
    {
        // Each row names a command and the title its warning must carry. Remove uses the title
        // Error; the other commands use their own names.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("remove") << "remove_rule"
                                << "Error";
        QTest::newRow("edit") << "edit_rule"
                              << "Edit Rule";
        QTest::newRow("toggle") << "toggle_rule"
                                << "Toggle Rule";
        QTest::newRow("move up") << "move_rule_up"
                                 << "Move Up";
        QTest::newRow("move down") << "move_rule_down"
                                   << "Move Down";
    }

    void emptyTableRefuses()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        // With no rules there is no selection and no current row, so the warning comes before any
        // removal question and is the only box checked.
        WindowParts::trigger(*window, command);
        expect_box(window.get(), MessageBox::Kind::Warning, title, QStringLiteral("No rule selected."));
    }

    void vanishedRuleRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("remove") << "remove_rule"
                                << "Error"
                                << "No valid rules were selected or rules do not exist.";
        QTest::newRow("edit") << "edit_rule"
                              << "Edit Rule"
                              << "Selected rule does not exist.";
        QTest::newRow("toggle") << "toggle_rule"
                                << "Toggle Rule"
                                << "Selected rule does not exist.";
        QTest::newRow("move down") << "move_rule_down"
                                   << "Move Down"
                                   << "Selected rule does not exist.";
    }

    // The rule in row 0 is deleted from the store while its row stays in the table, so the command
    // reads an id that no longer resolves.
    void vanishedRuleRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const SortingRule rule = make_rule(QStringLiteral("gone"), 1);
        const SortingRule other = make_rule(QStringLiteral("other"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        selectRowAsCurrent(0);
        // Deleted without a refill, so the table still lists "gone" in row 0.
        rule.delete_instance();

        if (command == QLatin1String("remove_rule"))
            confirm_next_removal();
        WindowParts::trigger(*window, command);
        // Remove Rule still asks about 1 row and then warns; the other commands warn directly.
        expect_box_after_removal_question(command, 1, window.get(), MessageBox::Kind::Warning, title, text);
        QCOMPARE(column(table(), 0), QStringList({QStringLiteral("gone"), QStringLiteral("other")}));  // not refilled
        // The other rule is still enabled, so neither toggle nor move fell through to the
        // neighbouring row.
        QVERIFY(SortingRule::get_by_id(other.id).enabled);
    }

    void rowWithoutIdRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("remove") << "remove_rule"
                                << "Error"
                                << "No valid rules were selected or rules do not exist.";
        QTest::newRow("edit") << "edit_rule"
                              << "Edit Rule"
                              << "Invalid rule ID.";
        QTest::newRow("toggle") << "toggle_rule"
                                << "Toggle Rule"
                                << "Invalid rule selected.";
        QTest::newRow("move up") << "move_rule_up"
                                 << "Move Up"
                                 << "Invalid rule selected.";
    }

    // Clearing Qt::UserRole leaves a row with no id. Each command must refuse it with its own
    // message and leave the single stored rule in place and enabled.
    void rowWithoutIdRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(QString, text);
        make_rule(QStringLiteral("kept"), 1);
        WindowParts::rules_table(*window)->populate_rules();
        // QVariant() is an invalid variant, so the row has no id to read.
        table()->item(0, 0)->setData(Qt::UserRole, QVariant());
        selectRowAsCurrent(0);

        WindowParts::trigger(*window, command);
        expect_box(window.get(), MessageBox::Kind::Warning, title, text);
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("kept")}));
        QVERIFY(SortingRule::all().first().enabled);
    }

    void selectionWithoutCurrentRowRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("edit") << "edit_rule"
                              << "Edit Rule"
                              << "Please select a rule to edit.";
        QTest::newRow("toggle") << "toggle_rule"
                                << "Toggle Rule"
                                << "Please select a rule to toggle.";
        QTest::newRow("move up") << "move_rule_up"
                                 << "Move Up"
                                 << "Please select a rule to move.";
    }

    // A cell is selected while the current index is cleared, so currentRow is -1. Edit, toggle and
    // move act on the current row and must refuse with a warning.
    void selectionWithoutCurrentRowRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(QString, text);
        make_rule(QStringLiteral("a"), 1);
        WindowParts::rules_table(*window)->populate_rules();
        // NoUpdate clears the current index without touching the selection. It runs before
        // selectCells so that the later selection does not set a current cell either.
        table()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selectCells({{0, 1}});
        QCOMPARE(table()->currentRow(), -1);

        WindowParts::trigger(*window, command);
        expect_box(window.get(), MessageBox::Kind::Warning, title, text);
        QVERIFY(SortingRule::all().first().enabled);
    }

    void removeCountsRowsNotCells_data()
    {
        // Each row lists the cells to select as (row, column) and the keywords expected to remain.
        // Three cells in row 1 count as one rule, leaving a and c.
        QTest::addColumn<QList<QPoint>>("cells");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("three columns of one row")
            << QList<QPoint>{{1, 0}, {1, 2}, {1, 4}} << QStringList{QStringLiteral("a"), QStringLiteral("c")};
        QTest::newRow("two rows") << QList<QPoint>{{0, 3}, {2, 1}} << QStringList{QStringLiteral("b")};
        // Two cells each in rows 0 and 1 plus one in row 2 make three rows, so every rule goes.
        QTest::newRow("whole rows, no current cell")
            << QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 4}} << QStringList{};
    }

    void removeCountsRowsNotCells()
    {
        QFETCH(QList<QPoint>, cells);
        QFETCH(QStringList, left);
        make_rule(QStringLiteral("a"), 1);
        make_rule(QStringLiteral("b"), 2);
        make_rule(QStringLiteral("c"), 3);
        WindowParts::rules_table(*window)->populate_rules();
        // No current cell: removal works from the selection alone.
        table()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selectCells(cells);

        confirm_next_removal();
        WindowParts::trigger(*window, QStringLiteral("remove_rule"));
        // The expected count is the number of distinct row numbers, so {{0,3},{2,1}} gives 2, and
        // that 2 appears both in the question and in the success text.
        QSet<int> rows;
        for (const QPoint &cell : cells)
            rows.insert(cell.x());
        expect_box_after_removal_question(QStringLiteral("remove_rule"), rows.size(), window.get(),
                                          MessageBox::Kind::Information, QStringLiteral("Success"),
                                          QStringLiteral("%1 rule(s) removed successfully.").arg(rows.size()));
        QCOMPARE(keywords_in_store(), left);
        QCOMPARE(column(table(), 0), left);
        // A successful removal refills the table and leaves nothing selected.
        QVERIFY(table()->selectionModel()->selectedIndexes().isEmpty());
    }

    // Removing a rule reads it, then deletes it, in one transaction, while the sorting writes the
    // log from its own connection as fast as it can: the removal waits its turn, never failing
    // with a locked database.
    void removeWhileSortingWritesAtFullRate()
    {
        // writing stops the worker's loop and written counts its commits. Both are atomic because
        // the worker thread and the test thread share them.
        std::atomic<bool> writing{true};
        std::atomic<int> written{0};
        // The lambda captures these locals by reference, so the wait below joins the thread before
        // they go out of scope.
        QScopedPointer<QThread> sorting(QThread::create([&] {
            // Each pass writes two log entries in one transaction and loops at once, keeping a
            // write lock held as often as possible.
            while (writing) {
                Transaction transaction(Database::connection());
                Log::create(QStringLiteral("File Sorting Activity"), QStringLiteral("moved"));
                Log::create(QStringLiteral("File Sorted"), QStringLiteral("sorted"));
                transaction.commit();
                ++written;
            }
        }));
        sorting->start();
        // QTRY_VERIFY polls until the first commit, so the removals only start once the writer is
        // running.
        QTRY_VERIFY(written > 0);
        // Forty rounds. Each one adds a rule, refills, selects row 0 and removes it; any outcome
        // other than the question followed by Success fails that round.
        for (int round = 0; round < 40; ++round) {
            // Cleared each round so the check sees exactly this round's two boxes.
            MessageBox::clearShown();
            make_rule(QStringLiteral("r%1").arg(round), 1);
            WindowParts::rules_table(*window)->populate_rules();
            selectCells({{0, 0}});
            confirm_next_removal();
            WindowParts::trigger(*window, QStringLiteral("remove_rule"));
            expect_box_after_removal_question(QStringLiteral("remove_rule"), 1, window.get(),
                                              MessageBox::Kind::Information, QStringLiteral("Success"),
                                              QStringLiteral("1 rule(s) removed successfully."));
        }
        // The writer is stopped and joined within 10 seconds. The store should then hold none of
        // the forty rules.
        writing = false;
        QVERIFY(sorting->wait(10000));
        QCOMPARE(keywords_in_store(), QStringList());
    }

    void toggleActsOnCurrentRowOnly()
    {
        // Row 0 (a) is selected, but row 1 (b) is made current below; toggle must act on b alone.
        const SortingRule a = make_rule(QStringLiteral("a"), 1);
        const SortingRule b = make_rule(QStringLiteral("b"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        selectCells({{0, 0}});
        // Select also adds cell (1, 2) to the selection and makes row 1 current, while row 0 stays
        // selected.
        table()->selectionModel()->setCurrentIndex(table()->model()->index(1, 2), QItemSelectionModel::Select);

        WindowParts::trigger(*window, QStringLiteral("toggle_rule"));
        expect_box(window.get(), MessageBox::Kind::Information, QStringLiteral("Toggle Rule"),
                   QStringLiteral("Rule successfully disabled."));
        QVERIFY(SortingRule::get_by_id(a.id).enabled);
        QVERIFY(!SortingRule::get_by_id(b.id).enabled);
        // The Enabled column reflects the refill: a Yes, b No.
        QCOMPARE(column(table(), 3), QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
    }

    void editActsOnCurrentRowOnly()
    {
        // Same split as the toggle case: row 0 is selected and row 1 is current.
        make_rule(QStringLiteral("a"), 1);
        make_rule(QStringLiteral("b"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        selectCells({{0, 0}});
        table()->selectionModel()->setCurrentIndex(table()->model()->index(1, 2), QItemSelectionModel::Select);

        QString shown;
        // The callback runs while the modal dialog is open, inside the trigger call, so it must be
        // registered before the trigger. Closing the dialog without saving shows no box.
        onNextModal([&shown](QWidget *modal) {
            shown = qobject_cast<RuleDialog *>(modal)->keywordInput->text();
            modal->close();
        });
        WindowParts::trigger(*window, QStringLiteral("edit_rule"));
        QCOMPARE(shown, QStringLiteral("b"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void toggleTwiceRestores()
    {
        // The first toggle disables the rule, refills the table and clears the selection. The row
        // is then made current again before the second toggle enables it, so shown() holds both
        // success boxes.
        const SortingRule rule = make_rule(QStringLiteral("a"), 1);
        WindowParts::rules_table(*window)->populate_rules();
        selectRowAsCurrent(0);
        WindowParts::trigger(*window, QStringLiteral("toggle_rule"));
        QCOMPARE(MessageBox::last().text, QStringLiteral("Rule successfully disabled."));
        QVERIFY(!SortingRule::get_by_id(rule.id).enabled);
        QCOMPARE(column(table(), 3), QStringList({QStringLiteral("No")}));
        QVERIFY(table()->selectionModel()->selectedIndexes().isEmpty());

        selectRowAsCurrent(0);
        WindowParts::trigger(*window, QStringLiteral("toggle_rule"));
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::last().title, QStringLiteral("Toggle Rule"));
        QCOMPARE(MessageBox::last().text, QStringLiteral("Rule successfully enabled."));
        QVERIFY(SortingRule::get_by_id(rule.id).enabled);
        QCOMPARE(column(table(), 3), QStringList({QStringLiteral("Yes")}));
    }

    void addRuleSaved()
    {
        // An existing rule at priority 5 lets the check show the new rule, at priority 2, sorting
        // above it after the refill.
        make_rule(QStringLiteral("first"), 5);
        WindowParts::rules_table(*window)->populate_rules();
        QWidget *dialog_parent = nullptr;
        bool dialog_modal = false;
        // Fills the dialog as a user would: keyClicks for the line edits, setEditText for the
        // editable file-type combo, and the priority chosen by its text. The Save button is then
        // found by its label and clicked.
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            dialog_parent = dialog->parentWidget();
            dialog_modal = dialog->isModal();
            QTest::keyClicks(dialog->keywordInput, QStringLiteral("invoice"));
            dialog->fileTypeInput->setEditText(QStringLiteral("pdf"));
            QTest::keyClicks(dialog->destinationInput, QStringLiteral("/home/u/Invoices"));
            dialog->priorityInput->setCurrentIndex(dialog->priorityInput->findText(QStringLiteral("2")));
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Save"))
                    button->click();
        });
        WindowParts::trigger(*window, QStringLiteral("add_rule"));

        // The dialog is parented to the main window and modal over it.
        QCOMPARE(dialog_parent, window.get());
        QVERIFY(dialog_modal);
        // by_priority puts priority 2 before 5, so first() is the rule just added.
        const SortingRule added = SortingRule::by_priority().first();
        QCOMPARE(added.keyword, QStringLiteral("invoice"));
        QCOMPARE(added.file_type, QStringLiteral("pdf"));
        QCOMPARE(added.destination, QStringLiteral("/home/u/Invoices"));
        QCOMPARE(added.priority, 2);
        QVERIFY(added.enabled);
        QCOMPARE(column(table(), 0), QStringList({QStringLiteral("invoice"), QStringLiteral("first")}));
        // Exactly one box: the Add Rule success.
        QCOMPARE(MessageBox::shown().size(), 1);
        expect_box(window.get(), MessageBox::Kind::Information, QStringLiteral("Add Rule"),
                   QStringLiteral("Rule added successfully."));
    }

    // Text typed into a cell would look stored and be lost at the next refill: no cell opens an
    // editor, whatever the user does.
    void cellsAreReadOnly()
    {
        make_rule(QStringLiteral("a"), 1);
        WindowParts::rules_table(*window)->populate_rules();
        // No edit triggers at all, checked both as a property and by real key presses below.
        QCOMPARE(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Shown and activated so that key presses reach the table as they would in use.
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        table()->setFocus();
        table()->setCurrentCell(0, 2);
        // Typing on the current Destination cell must not create a QLineEdit editor, and the cell
        // keeps /dest/a.
        QTest::keyClicks(table(), QStringLiteral("/typed"));
        QVERIFY(!table()->findChild<QLineEdit *>());
        QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("/dest/a"));
    }

    // The keys of the Rules menu act on the Rules table while it has the focus: each opens its
    // command on the current row, as the toolbar entry does.
    void keysOnTheTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("double_click");
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
        QTest::newRow("F2") << int(Qt::Key_F2) << false;
        // Key 0 is not used for this row; double_click switches to the mouse path instead.
        QTest::newRow("double click") << 0 << true;
    }

    void keysOnTheTable()
    {
        // Row 1 (b) is current with focus on the table. Each gesture must open Edit Rule on b, and
        // saving from the dialog stores the new keyword and reports the update.
        QFETCH(int, key);
        QFETCH(bool, double_click);
        make_rule(QStringLiteral("a"), 1);
        const SortingRule b = make_rule(QStringLiteral("b"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        table()->setFocus();
        table()->setCurrentCell(1, 2);
        QString opened_with;
        onNextModal([&opened_with](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            opened_with = dialog->keywordInput->text();
            dialog->keywordInput->setText(QStringLiteral("edited"));
            dialog->saveRule();
        });
        if (double_click) {
            // The centre of the Destination cell of row 1 is where both clicks land.
            const QRect cell = table()->visualItemRect(table()->item(1, 2));
            // The second press of a double click arrives as the double click itself.
            QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        } else {
            QTest::keyClick(table(), Qt::Key(key));
        }
        QCOMPARE(opened_with, QStringLiteral("b"));
        QCOMPARE(SortingRule::get_by_id(b.id).keyword, QStringLiteral("edited"));
        expect_box(window.get(), MessageBox::Kind::Information, QStringLiteral("Edit Rule"),
                   QStringLiteral("Rule updated successfully."));
        // The key or double click opened the dialog only, with no inline cell editor as well.
        QVERIFY(!table()->findChild<QLineEdit *>());
    }

    void deleteAndSpaceOnTheTable()
    {
        // Space toggles and Delete removes, both acting on the current row while the table has the
        // focus.
        const SortingRule a = make_rule(QStringLiteral("a"), 1);
        make_rule(QStringLiteral("b"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        table()->setFocus();
        table()->setCurrentCell(0, 0);

        QTest::keyClick(table(), Qt::Key_Space);
        expect_box(window.get(), MessageBox::Kind::Information, QStringLiteral("Toggle Rule"),
                   QStringLiteral("Rule successfully disabled."));
        QVERIFY(!SortingRule::get_by_id(a.id).enabled);

        MessageBox::clearShown();
        // After the toggle's refill, a (priority 1) is still row 0 and b is row 1, so Delete
        // removes b.
        table()->setCurrentCell(1, 1);
        confirm_next_removal();
        QTest::keyClick(table(), Qt::Key_Delete);
        expect_box_after_removal_question(QStringLiteral("remove_rule"), 1, window.get(), MessageBox::Kind::Information,
                                          QStringLiteral("Success"), QStringLiteral("1 rule(s) removed successfully."));
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("a")}));

        // Elsewhere in the window the keys are not the table's.
        MessageBox::clearShown();
        // Tab 1 holds the log. Pressing the same keys there must show no box and remove nothing.
        WindowParts::tabs(*window)->setCurrentIndex(1);
        WindowParts::log_tab(*window)->setFocus();
        QTest::keyClick(WindowParts::log_tab(*window), Qt::Key_Delete);
        QTest::keyClick(WindowParts::log_tab(*window), Qt::Key_Space);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("a")}));
    }

    // No is the default answer: Escape, closing the box or Enter keep every rule.
    void removalNotConfirmedKeepsTheRules_data()
    {
        QTest::addColumn<int>("answer");  // 0: the default button
        QTest::newRow("default") << 0;
        QTest::newRow("No") << int(QMessageBox::No);
    }

    void removalNotConfirmedKeepsTheRules()
    {
        // Cells in two different rows and columns select two rules. With no preset answer, the
        // box's default button applies.
        QFETCH(int, answer);
        make_rule(QStringLiteral("a"), 1);
        make_rule(QStringLiteral("b"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        selectCells({{0, 0}, {1, 3}});
        // answer 0 sets no preset, which tests the default button; otherwise No is preset.
        if (answer)
            MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        WindowParts::trigger(*window, QStringLiteral("remove_rule"));
        expect_box(window.get(), MessageBox::Kind::Question, QStringLiteral("Remove Rule"),
                   QStringLiteral("Remove the 2 selected rule(s)?"));
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        // Both selected cells remain, so the table was not refilled.
        QCOMPARE(table()->selectionModel()->selectedIndexes().size(), 2);  // not refilled
    }

    // After Add and Edit the rule saved is the table's current and selected row, in view, also
    // where the refill put it far down a long table.
    void savedRuleSelectedAndInView_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }

    void savedRuleSelectedAndInView()
    {
        // Sixty rules make the table taller than its viewport. The saved rule gets priority 10, so
        // the refill puts it on the last row, far below the first.
        QFETCH(bool, editing);
        for (int i = 0; i < 60; ++i)
            make_rule(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), 1);
        WindowParts::rules_table(*window)->populate_rules();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // For edit, the current row 0 (r00) is the rule edited; for add, a 61st rule is made.
        // Either way the saved rule ends up on the last row.
        selectRowAsCurrent(0);
        onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            dialog->keywordInput->setText(QStringLiteral("saved"));
            dialog->destinationInput->setText(QStringLiteral("/dest/saved"));
            dialog->priorityInput->setCurrentIndex(
                dialog->priorityInput->findText(QStringLiteral("10")));  // the table's last row
            dialog->saveRule();
        });
        if (editing)
            WindowParts::trigger(*window, QStringLiteral("edit_rule"));
        else
            WindowParts::trigger(*window, QStringLiteral("add_rule"));

        const int last = table()->rowCount() - 1;
        QCOMPARE(table()->item(last, 0)->text(), QStringLiteral("saved"));
        QCOMPARE(table()->currentRow(), last);
        QSet<int> selected_rows;
        for (const QModelIndex &cell : table()->selectionModel()->selectedIndexes())
            selected_rows.insert(cell.row());
        // The saved row is the only selected row.
        QCOMPARE(selected_rows, QSet<int>({last}));
        // Checks the scrolling: the item's visual rect must overlap the visible area of the
        // viewport.
        QVERIFY(table()->viewport()->rect().intersects(table()->visualItemRect(table()->item(last, 0))));
    }

    void dialogClosedWithoutSaving_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("escape");
        QTest::newRow("add, close button") << false << false;
        QTest::newRow("add, escape") << false << true;
        QTest::newRow("edit, close button") << true << false;
        QTest::newRow("edit, escape") << true << true;
    }

    void dialogClosedWithoutSaving()
    {
        // The keyword is changed, then the dialog is dismissed by close() or by Escape without
        // saving. No box appears, the store keeps a, and the selection made by selectRowAsCurrent
        // survives because nothing was refilled.
        QFETCH(bool, editing);
        QFETCH(bool, escape);
        const SortingRule rule = make_rule(QStringLiteral("a"), 1);
        WindowParts::rules_table(*window)->populate_rules();
        selectRowAsCurrent(0);
        onNextModal([escape](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            dialog->keywordInput->setText(QStringLiteral("changed"));
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
        if (editing)
            WindowParts::trigger(*window, QStringLiteral("edit_rule"));
        else
            WindowParts::trigger(*window, QStringLiteral("add_rule"));
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("a")}));
        QVERIFY(!table()->selectionModel()->selectedIndexes().isEmpty());  // not refilled
    }

    void editRuleSaved()
    {
        // The rule starts disabled, and the check below expects it to stay disabled after the
        // edit.
        const SortingRule rule = make_rule(QStringLiteral("a"), 1, false);
        WindowParts::rules_table(*window)->populate_rules();
        selectRowAsCurrent(0);
        // The cell's text is changed in the table before Edit. The dialog must still show a, so it
        // is filled from the stored rule and not from the cell.
        table()->item(0, 0)->setText(QStringLiteral("typed in the cell"));
        QString shown;
        onNextModal([&shown](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            shown = dialog->keywordInput->text();
            dialog->keywordInput->setText(QStringLiteral("edited"));
            dialog->priorityInput->setCurrentIndex(dialog->priorityInput->findText(QStringLiteral("7")));
            dialog->saveRule();
        });
        WindowParts::trigger(*window, QStringLiteral("edit_rule"));

        QCOMPARE(shown, QStringLiteral("a"));
        const SortingRule stored = SortingRule::get_by_id(rule.id);
        QCOMPARE(stored.keyword, QStringLiteral("edited"));
        // The keyword and priority come from the dialog; enabled is left as it was.
        QCOMPARE(stored.priority, 7);
        QVERIFY(!stored.enabled);
        QCOMPARE(column(table(), 0), QStringList({QStringLiteral("edited")}));
        expect_box(window.get(), MessageBox::Kind::Information, QStringLiteral("Edit Rule"),
                   QStringLiteral("Rule updated successfully."));
    }

    // The rule was removed (in the store by another window, or by Remove Rule from the tray)
    // while its editor was open: Save says so and offers to keep the edit as a new rule.
    void editOfRemovedRule_data()
    {
        QTest::addColumn<bool>("by_command");
        QTest::addColumn<int>("answer");  // 0: the default button
        QTest::newRow("in the store, Yes") << false << int(QMessageBox::Yes);
        QTest::newRow("in the store, No") << false << int(QMessageBox::No);
        QTest::newRow("by Remove Rule, default") << true << 0;
        QTest::newRow("by Remove Rule, No") << true << int(QMessageBox::No);
    }

    void editOfRemovedRule()
    {
        // The rule "edited" (priority 2, disabled) is row 1 and current. While its dialog is open
        // the rule disappears, either deleted in the store or removed by Remove Rule acting on
        // that same current row.
        QFETCH(bool, by_command);
        QFETCH(int, answer);
        const SortingRule other = make_rule(QStringLiteral("other"), 1);
        const SortingRule edited = make_rule(QStringLiteral("edited"), 2, false);
        WindowParts::rules_table(*window)->populate_rules();
        selectRowAsCurrent(1);

        QString removal;
        QList<MessageBox::Shown> boxes_of_save;
        int result = -1;
        bool open_after_save = true;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            if (by_command) {
                confirm_next_removal();
                // Remove Rule runs from inside the editor's callback, with its confirmation
                // preset, and removes the current row's rule.
                WindowParts::trigger(*window, QStringLiteral("remove_rule"));
                removal = MessageBox::last().text;
            } else {
                edited.delete_instance();
            }
            // Cleared so that boxes_of_save holds only what Save itself shows.
            MessageBox::clearShown();
            // answer 0 leaves the warning's default button in effect.
            if (answer)
                MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
            dialog->keywordInput->setText(QStringLiteral("changed"));
            dialog->priorityInput->setCurrentIndex(dialog->priorityInput->findText(QStringLiteral("7")));
            dialog->saveRule();
            // Save's boxes, the dialog result and its visibility are captured inside the callback,
            // before the trigger returns.
            boxes_of_save = MessageBox::shown();
            result = dialog->result();
            open_after_save = dialog->isVisible();
            if (open_after_save)
                dialog->close();
        });
        WindowParts::trigger(*window, QStringLiteral("edit_rule"));

        if (by_command)
            QCOMPARE(removal, QStringLiteral("1 rule(s) removed successfully."));
        QCOMPARE(boxes_of_save.size(), 1);
        QCOMPARE(kind_name(boxes_of_save.first().kind), kind_name(MessageBox::Kind::Warning));
        QCOMPARE(boxes_of_save.first().title, QStringLiteral("Edit Rule"));
        QCOMPARE(boxes_of_save.first().text,
                 QStringLiteral("This rule was removed while you were editing it. Save your changes as a new rule?"));
        // The dialog closed itself in both branches. The close() above applies only if it stayed
        // open, so a failing check does not leave the modal running.
        QVERIFY(!open_after_save);
        // On No the dialog is rejected, only the warning is recorded, nothing is re-created, and
        // the old id still raises DoesNotExist.
        if (answer == QMessageBox::No) {
            QCOMPARE(result, int(QDialog::Rejected));
            QCOMPARE(MessageBox::shown().size(), 1);  // nothing says saved
            QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("other")}));
            QVERIFY_THROWS_EXCEPTION(DoesNotExist, SortingRule::get_by_id(edited.id));
            return;
        }
        // Stored as Add Rule stores a rule, enabled, and confirmed as an added one.
        QCOMPARE(result, int(QDialog::Accepted));
        // The warning first, then the Add Rule success box, parented to the main window.
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(kind_name(MessageBox::last().kind), kind_name(MessageBox::Kind::Information));
        QCOMPARE(MessageBox::last().parent, window.get());
        QCOMPARE(MessageBox::last().title, QStringLiteral("Add Rule"));
        QCOMPARE(MessageBox::last().text, QStringLiteral("Rule added successfully."));
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("other"), QStringLiteral("changed")}));
        // The new rule keeps the file type and destination that the dialog loaded from the removed
        // rule and takes the edited priority 7. It is enabled even though the original was
        // disabled.
        const SortingRule added = SortingRule::all().last();
        QCOMPARE(added.file_type, QStringLiteral("pdf"));
        QCOMPARE(added.destination, QStringLiteral("/dest/edited"));
        QCOMPARE(added.priority, 7);
        QVERIFY(added.enabled);
        QVERIFY(SortingRule::get_by_id(other.id).enabled);
        QCOMPARE(column(table(), 0), QStringList({QStringLiteral("other"), QStringLiteral("changed")}));
        // After the refill, the new rule is current at row 1, since priority 7 sorts after other
        // at priority 1.
        QCOMPARE(table()->currentRow(), 1);
    }

    // The user's rule passes the setup guide's rules (priority 0) with Move Up, from the Rules
    // menu and with Ctrl+Up on the table: the table shows the order in which the rules are tried,
    // the moved rule stays the current row, and at the top nothing moves.
    void moveChangesTheOrderTried()
    {
        // Two guide rules at priority 0 and invoice at priority 1, so invoice is row 2 and current
        // before the first move.
        const SortingRule guide_pdf = make_rule(QStringLiteral("guide pdf"), 0);
        make_rule(QStringLiteral("guide jpg"), 0);
        const SortingRule invoice = make_rule(QStringLiteral("invoice"), 1);
        RulesTab *rules = WindowParts::rules_table(*window);
        rules->populate_rules();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        rules->setFocus();
        rules->setCurrentCell(2, 1);

        WindowParts::trigger(*window, QStringLiteral("move_rule_up"));
        QCOMPARE(column(rules, 0),
                 QStringList({QStringLiteral("guide pdf"), QStringLiteral("invoice"), QStringLiteral("guide jpg")}));
        QCOMPARE(rules->currentRow(), 1);
        QTest::keyClick(rules, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(column(rules, 0),
                 QStringList({QStringLiteral("invoice"), QStringLiteral("guide pdf"), QStringLiteral("guide jpg")}));
        // Priorities after two moves are invoice -1, guide pdf 0 and guide jpg 2. Passing a
        // priority-0 rule takes invoice below zero, and the numbers need not run consecutively.
        QCOMPARE(column(rules, 4), QStringList({QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("2")}));
        QCOMPARE(rules->currentRow(), 0);
        // enabled_by_priority gives the order in which rules are tried, and invoice now comes
        // first in it.
        QCOMPARE(SortingRule::enabled_by_priority().first().id, invoice.id);
        // At the top, a further Ctrl+Up leaves invoice first.
        QTest::keyClick(rules, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(column(rules, 0).first(), QStringLiteral("invoice"));

        // Ctrl+Down undoes the last move, so guide pdf is again the first rule tried and invoice
        // the current row 1.
        QTest::keyClick(rules, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(column(rules, 0),
                 QStringList({QStringLiteral("guide pdf"), QStringLiteral("invoice"), QStringLiteral("guide jpg")}));
        QCOMPARE(rules->currentRow(), 1);
        QCOMPARE(SortingRule::enabled_by_priority().first().id, guide_pdf.id);
        // Moves show no box when they succeed.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void removeFromTrayWhileHidden()
    {
        // The window is never shown in this test. The tray menu's Remove Rule must still act on
        // the table's selection and parent its boxes to the main window.
        make_rule(QStringLiteral("a"), 1);
        make_rule(QStringLiteral("b"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        QVERIFY(!window->isVisible());
        selectCells({{1, 1}});
        QAction *remove = nullptr;
        // The action is found by its text; if several actions share that text, the last one found
        // is used.
        for (QAction *action : WindowParts::tray_icon(*window)->contextMenu()->actions())
            if (action->text() == QStringLiteral("Remove Rule"))
                remove = action;
        QVERIFY(remove);
        confirm_next_removal();
        remove->trigger();
        expect_box_after_removal_question(QStringLiteral("remove_rule"), 1, window.get(), MessageBox::Kind::Information,
                                          QStringLiteral("Success"), QStringLiteral("1 rule(s) removed successfully."));
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("a")}));
    }

    // A store operation that fails shows the error under the command's title and leaves the
    // store and the table as they were.
    void storeFailureChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("title");
        // The trigger fires only when b is deleted, so a may be deleted before b fails. The
        // expected store still holds both, so the deletion of a must be undone as well.
        QTest::newRow("remove, second of two rows fails") << "remove_rule"
                                                          << "BEFORE DELETE ON sortingrule WHEN old.keyword = 'b'"
                                                          << "Remove Rule";
        // Any update is refused, so the toggle of the current row 1 cannot be written.
        QTest::newRow("toggle") << "toggle_rule"
                                << "BEFORE UPDATE ON sortingrule"
                                << "Toggle Rule";
    }

    void storeFailureChangesNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, trigger);
        QFETCH(QString, title);
        make_rule(QStringLiteral("a"), 1);
        make_rule(QStringLiteral("b"), 2);
        WindowParts::rules_table(*window)->populate_rules();
        selectCells({{0, 0}, {1, 0}});
        // Both rows are selected and row 1 is current, so the same setup serves remove and toggle.
        table()->selectionModel()->setCurrentIndex(table()->model()->index(1, 0), QItemSelectionModel::Select);
        // A SQLite trigger whose RAISE(ABORT) fails the statement with the text 'refused by test',
        // which the box must contain. cleanup drops it after the test.
        Database::connection().run(
            QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused by test'); END").arg(trigger));

        const bool removing = command == QLatin1String("remove_rule");
        if (removing)
            confirm_next_removal();
        WindowParts::trigger(*window, command);
        // Removal shows the question and then the Critical box; toggle shows the Critical box
        // alone.
        QCOMPARE(MessageBox::shown().size(), removing ? 2 : 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().title, title);
        QVERIFY2(MessageBox::last().text.contains(QStringLiteral("refused by test")),
                 qPrintable(MessageBox::last().text));
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        for (const SortingRule &rule : SortingRule::all())
            QVERIFY(rule.enabled);
        // Two selected cells remain, so the table was not refilled after the failure.
        QCOMPARE(table()->selectionModel()->selectedIndexes().size(), 2);  // not refilled
    }

    void failedSaveKeepsTheEditorOpen_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("title");
        QTest::newRow("add") << false << "BEFORE INSERT ON sortingrule"
                             << "Add Rule";
        QTest::newRow("edit") << true << "BEFORE UPDATE ON sortingrule"
                              << "Edit Rule";
    }

    void failedSaveKeepsTheEditorOpen()
    {
        // An insert trigger (add) or an update trigger (edit) refuses the save. The dialog must
        // report a Critical box titled Add Rule or Edit Rule and stay visible so the user keeps
        // the edit.
        QFETCH(bool, editing);
        QFETCH(QString, trigger);
        QFETCH(QString, title);
        make_rule(QStringLiteral("a"), 1);
        WindowParts::rules_table(*window)->populate_rules();
        selectRowAsCurrent(0);
        Database::connection().run(
            QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused by test'); END").arg(trigger));

        bool open_after_save = false;
        MessageBox::Shown box;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            dialog->keywordInput->setText(QStringLiteral("new"));
            dialog->destinationInput->setText(QStringLiteral("/dest/new"));
            dialog->saveRule();
            open_after_save = dialog->isVisible();
            box = MessageBox::last();
            // Closed here because the failed save leaves the dialog open, and the trigger call
            // cannot return until it closes.
            dialog->close();
        });
        if (editing)
            WindowParts::trigger(*window, QStringLiteral("edit_rule"));
        else
            WindowParts::trigger(*window, QStringLiteral("add_rule"));

        QVERIFY(open_after_save);
        QCOMPARE(MessageBox::shown().size(), 1);  // no success message afterwards
        QCOMPARE(int(box.kind), int(MessageBox::Kind::Critical));
        QCOMPARE(box.title, title);
        QVERIFY(box.text.contains(QStringLiteral("refused by test")));
        QCOMPARE(keywords_in_store(), QStringList({QStringLiteral("a")}));
    }

    // Another program holds the write lock past the 5-second wait.
    void lockedDatabaseReported()
    {
        // The current row 0 is the rule that the toggle below tries to disable.
        make_rule(QStringLiteral("a"), 1);
        WindowParts::rules_table(*window)->populate_rules();
        selectRowAsCurrent(0);
        {
            // A second connection, named locker, opens the same database file. BEGIN IMMEDIATE
            // takes SQLite's write lock at once and holds it until the rollback.
            QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
            locker.setDatabaseName(Database::path());
            QVERIFY(locker.open());
            QSqlQuery lock(locker);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

            // Toggle runs while the lock is held, so its write waits and then reports the error.
            WindowParts::trigger(*window, QStringLiteral("toggle_rule"));

            // The lock is released and the connection closed inside the block. The QSqlDatabase
            // and query objects are gone before removeDatabase, which Qt expects of a connection
            // it removes.
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            locker.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        // One box only: the Critical error with the main window as parent, with no success box
        // after it.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().parent, window.get());
        QCOMPARE(MessageBox::last().title, QStringLiteral("Toggle Rule"));
        QVERIFY2(MessageBox::last().text.contains(QStringLiteral("locked")), qPrintable(MessageBox::last().text));
        // The rule stays enabled and the table still shows Yes, matching the unchanged store.
        QVERIFY(SortingRule::all().first().enabled);
        QCOMPARE(column(table(), 3), QStringList({QStringLiteral("Yes")}));
    }
};

// QTEST_MAIN supplies main, which creates the application and runs every private slot of
// TestRuleCommands.
QTEST_MAIN(TestRuleCommands)

#include "TestRuleCommands.moc"
