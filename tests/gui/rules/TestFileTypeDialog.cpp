/*
 * Exercises the dialog that lists, adds and removes the known file types, against the store that
 * the tests clear before each run. Helpers add types, read back the stored list and the table's
 * first column, click buttons by their text, and select rows. The input prompt and message boxes
 * are in testing mode. The next typed answer is queued with setNextResult, and every request and
 * box is recorded for checking. SQLite triggers named refuse make inserts or deletes fail; cleanup
 * drops them after each test.
 */
#include "Boxes.h"
#include "ModalDialog.h"
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "mainwindow/MainForm.h"
#include "rules/FileTypeDialog.h"
#include "rules/RuleDialog.h"
#include "store/Database.h"
#include "store/FileTypes.h"
#include "store/SortingRule.h"
#include "ui/InputDialog.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Types are created in the given order, which the dialog's list is expected to keep.
void add_types(const QStringList &types)
{
    for (const QString &type : types)
        FileTypes::create(type);
}

// Reads what the store holds, independent of what the dialog shows.
QStringList known_types()
{
    QStringList texts;
    for (const FileTypes &type : FileTypes::all())
        texts << type.file_type;
    return texts;
}

// Reads every row's text, hidden rows included, so it shows what the table holds rather than what
// the search lets through.
QStringList listed(const FileTypeDialog &dialog)
{
    QStringList texts;
    for (int row = 0; row < dialog.fileTypeList->rowCount(); ++row)
        texts << dialog.fileTypeList->item(row, 0)->text();
    return texts;
}

// Clicks every button whose text matches exactly; each dialog here has one such button.
void click(const QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            button->click();
}

// Adds each row to the current selection without clearing it; an empty list selects nothing.
void select_rows(FileTypeDialog &dialog, const QList<int> &rows)
{
    for (const int row : rows)
        dialog.fileTypeList->selectionModel()->select(dialog.fileTypeList->model()->index(row, 0),
                                                      QItemSelectionModel::Select);
}

}  // namespace

class TestFileTypeDialog : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    void initTestCase()
    {
        MessageBox::setTesting(true);
        InputDialog::setTesting(true);
    }

    void init()
    {
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        InputDialog::clearRequests();
    }

    // A test that fails before dropping its trigger would otherwise leave inserts or deletes
    // refused for the tests after it.
    void cleanup() { Database::connection().run(QStringLiteral("DROP TRIGGER IF EXISTS refuse")); }

    void listsTypesInTheOrderAdded()
    {
        add_types({QStringLiteral("zip"), QStringLiteral("pdf"), QStringLiteral("doc")});
        FileTypeDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("OVRIN:PD - Edit File Types"));
        QCOMPARE(dialog.fileTypeList->columnCount(), 1);
        QCOMPARE(dialog.fileTypeList->horizontalHeaderItem(0)->text(), QStringLiteral("File Type"));
        QCOMPARE(dialog.fileTypeList->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(listed(dialog), QStringList({QStringLiteral("zip"), QStringLiteral("pdf"), QStringLiteral("doc")}));
        QStringList buttons;
        for (const QPushButton *button : dialog.findChildren<QPushButton *>())
            buttons << button->text();
        // Exactly these two buttons, in this order, and no others.
        QCOMPARE(buttons, QStringList({QStringLiteral("Add"), QStringLiteral("Remove Selected")}));
    }

    // The search shows the types that contain its text in any case; Remove Selected removes only
    // what is shown, also after Select All.
    void searchNarrowsTheList()
    {
        add_types({QStringLiteral("pdf"), QStringLiteral("mp3"), QStringLiteral("png"), QStringLiteral("MP4"),
                   QStringLiteral("jpg")});
        FileTypeDialog dialog;
        QCOMPARE(dialog.searchField->placeholderText(), QStringLiteral("Search file types..."));
        // Lower and capital letters are mixed, so that both mp3 and MP4 must match regardless of
        // case.
        QTest::keyClicks(dialog.searchField, QStringLiteral("mP"));
        QStringList shown;
        for (int row = 0; row < dialog.fileTypeList->rowCount(); ++row)
            if (!dialog.fileTypeList->isRowHidden(row))
                shown << dialog.fileTypeList->item(row, 0)->text();
        QCOMPARE(shown, QStringList({QStringLiteral("mp3"), QStringLiteral("MP4")}));

        // Select All also selects the hidden rows, yet only the two shown types may be removed.
        dialog.fileTypeList->selectAll();
        dialog.removeSelectedFileType();
        QCOMPARE(MessageBox::last().text, QStringLiteral("2 file type(s) removed successfully."));
        // After removal the table is refilled from the store, and pdf, png and jpg remain.
        QCOMPARE(listed(dialog), QStringList({QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg")}));
        for (int row = 0; row < dialog.fileTypeList->rowCount(); ++row)
            QVERIFY(dialog.fileTypeList->isRowHidden(row));  // the search still holds

        // Clearing the search shows every row again.
        dialog.searchField->clear();
        for (int row = 0; row < dialog.fileTypeList->rowCount(); ++row)
            QVERIFY(!dialog.fileTypeList->isRowHidden(row));
    }

    void add_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new type") << "mp3" << true << QStringList{QStringLiteral("pdf"), QStringLiteral("mp3")};
        // Stored as the sorting compares it with a file's extension, which has no dot and is in
        // lower case: as typed, these would never match a file.
        QTest::newRow("capitals lowered") << "MP3" << true << QStringList{QStringLiteral("pdf"), QStringLiteral("mp3")};
        // ".deb" is stored as "deb", with the dot dropped.
        QTest::newRow("leading dot dropped")
            << ".deb" << true << QStringList{QStringLiteral("pdf"), QStringLiteral("deb")};
        QTest::newRow("dot and capitals")
            << ".DEB" << true << QStringList{QStringLiteral("pdf"), QStringLiteral("deb")};
        // Every leading dot is dropped, not just one.
        QTest::newRow("several leading dots")
            << "..deb" << true << QStringList{QStringLiteral("pdf"), QStringLiteral("deb")};
        // Only leading dots go: ".tar.GZ" becomes "tar.gz".
        QTest::newRow("inner dot kept") << ".tar.GZ" << true
                                        << QStringList{QStringLiteral("pdf"), QStringLiteral("tar.gz")};
        // Dropping the dot leaves nothing, so nothing is stored and no box is shown.
        QTest::newRow("a dot alone is nothing") << "." << true << QStringList{QStringLiteral("pdf")};
        // Blanks are not trimmed, so two spaces are stored as a type.
        QTest::newRow("blanks only are text")
            << "  " << true << QStringList{QStringLiteral("pdf"), QStringLiteral("  ")};
        QTest::newRow("OK with nothing typed") << "" << true << QStringList{QStringLiteral("pdf")};
        // A cancelled prompt stores nothing, even with text typed.
        QTest::newRow("cancelled") << "mp3" << false << QStringList{QStringLiteral("pdf")};
    }

    void add()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QStringList, after);
        add_types({QStringLiteral("pdf")});
        FileTypeDialog dialog;
        // Queues the answer that the next input request returns.
        InputDialog::setNextResult(typed, ok);
        click(&dialog, QStringLiteral("Add"));

        // One click makes exactly one request, parented to the dialog with the expected title and
        // label.
        QCOMPARE(InputDialog::requests().size(), 1);
        const InputDialog::Request request = InputDialog::requests().first();
        QCOMPARE(request.parent, &dialog);
        QCOMPARE(request.title, QStringLiteral("Add File Type"));
        QCOMPARE(request.label, QStringLiteral("File type:"));
        QCOMPARE(known_types(), after);
        QCOMPARE(listed(dialog), after);
        // No case in this table shows a box, whether something was stored or not.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void duplicateRefusedAndDialogStaysUsable()
    {
        add_types({QStringLiteral("pdf")});
        FileTypeDialog dialog;
        InputDialog::setNextResult(QStringLiteral("pdf"));
        click(&dialog, QStringLiteral("Add"));
        // A duplicate gives a warning and leaves the store as it was.
        expect_box(&dialog, MessageBox::Kind::Warning, QStringLiteral("Error"),
                   QStringLiteral("The file type \"pdf\" already exists."));
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf")}));

        // The same dialog keeps working after the refusal, and a second add goes through.
        InputDialog::setNextResult(QStringLiteral("jpg"));
        click(&dialog, QStringLiteral("Add"));
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf"), QStringLiteral("jpg")}));
        QCOMPARE(listed(dialog), QStringList({QStringLiteral("pdf"), QStringLiteral("jpg")}));
    }

    // ".PDF" is the known "pdf" once stored as the sorting compares it.
    void typedFormOfAKnownTypeRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("capitals") << "PDF";
        QTest::newRow("leading dot") << ".pdf";
        QTest::newRow("dot and capitals") << ".Pdf";
    }

    void typedFormOfAKnownTypeRefused()
    {
        QFETCH(QString, typed);
        add_types({QStringLiteral("pdf")});
        FileTypeDialog dialog;
        InputDialog::setNextResult(typed);
        click(&dialog, QStringLiteral("Add"));
        // The text names the normalised form "pdf", not the form as typed.
        expect_box(&dialog, MessageBox::Kind::Warning, QStringLiteral("Error"),
                   QStringLiteral("The file type \"pdf\" already exists."));
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf")}));
    }

    void failedAddReported()
    {
        FileTypeDialog dialog;
        // The trigger makes every insert fail, so the add reaches the store's error path.
        Database::connection().run(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON filetypes BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        InputDialog::setNextResult(QStringLiteral("mp3"));
        click(&dialog, QStringLiteral("Add"));
        // A failed insert gives a Critical box titled like the prompt, carrying the database's
        // message.
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        QCOMPARE(MessageBox::last().title, QStringLiteral("Add File Type"));
        QVERIFY(MessageBox::last().text.contains(QStringLiteral("refused by test")));
        QVERIFY(known_types().isEmpty());
    }

    void remove_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("edits");  // row texts typed in place before removing; "" keeps
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("removed");
        // Rows 0 and 2 hold pdf and jpg; only PDF is left.
        QTest::newRow("two types") << QList<int>{0, 2}
                                   << QStringList{QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}
                                   << QStringList{QStringLiteral("PDF")} << 2;
        // Row 1 is PDF, and removing it leaves pdf, so matching is case-sensitive.
        QTest::newRow("case counts") << QList<int>{1}
                                     << QStringList{QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}
                                     << QStringList{QStringLiteral("pdf"), QStringLiteral("jpg")} << 1;
        // Row 2 was edited to xyz, which is no stored type, so only pdf counts: 1 removed, and jpg
        // stays.
        QTest::newRow("edited cell beside a real one")
            << QList<int>{0, 2} << QStringList{QStringLiteral(""), QStringLiteral(""), QStringLiteral("xyz")}
            << QStringList{QStringLiteral("PDF"), QStringLiteral("jpg")} << 1;
        // Row 1 edited to pdf makes both selected rows name pdf; it is removed once, and the real
        // PDF stays.
        QTest::newRow("same text twice counts once")
            << QList<int>{0, 1} << QStringList{QStringLiteral(""), QStringLiteral("pdf"), QStringLiteral("")}
            << QStringList{QStringLiteral("PDF"), QStringLiteral("jpg")} << 1;
    }

    void remove()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, left);
        QFETCH(int, removed);
        // The table rows are 0 pdf, 1 PDF and 2 jpg.
        add_types({QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("jpg")});
        FileTypeDialog dialog;
        // Editing a cell changes only the table, not the store; removal then goes by the cell's
        // text.
        for (int row = 0; row < edits.size(); ++row)
            if (!edits[row].isEmpty())
                dialog.fileTypeList->item(row, 0)->setText(edits[row]);
        select_rows(dialog, rows);
        click(&dialog, QStringLiteral("Remove Selected"));

        expect_box(&dialog, MessageBox::Kind::Information, QStringLiteral("Success"),
                   QStringLiteral("%1 file type(s) removed successfully.").arg(removed));
        QCOMPARE(known_types(), left);
        QCOMPARE(listed(dialog), left);
    }

    void removeRefused_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing selected") << QList<int>{} << "No file type selected.";
        // The only selected row names no stored type, so nothing is removed and a warning is
        // shown.
        QTest::newRow("edited cell only") << QList<int>{1} << "Selected file types do not exist.";
    }

    void removeRefused()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, text);
        add_types({QStringLiteral("pdf"), QStringLiteral("jpg")});
        FileTypeDialog dialog;
        dialog.fileTypeList->item(1, 0)->setText(QStringLiteral("edited"));
        select_rows(dialog, rows);
        click(&dialog, QStringLiteral("Remove Selected"));

        expect_box(&dialog, MessageBox::Kind::Warning, QStringLiteral("Error"), text);
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf"), QStringLiteral("jpg")}));
        // After a refusal the table is not refilled, so the edited text is still shown.
        QCOMPARE(listed(dialog), QStringList({QStringLiteral("pdf"), QStringLiteral("edited")}));  // not refilled
    }

    void failedRemoveLeavesEveryType()
    {
        add_types({QStringLiteral("pdf"), QStringLiteral("jpg")});
        FileTypeDialog dialog;
        // Only the jpg delete is refused, yet pdf must survive too, so the removal is all or
        // nothing.
        Database::connection().run(
            QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON filetypes WHEN old.file_type = 'jpg' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        select_rows(dialog, {0, 1});
        click(&dialog, QStringLiteral("Remove Selected"));
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Critical));
        // The failed removal's box is titled after the dialog rather than after a prompt.
        QCOMPARE(MessageBox::last().title, QStringLiteral("Edit File Types"));
        QVERIFY(MessageBox::last().text.contains(QStringLiteral("refused by test")));
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf"), QStringLiteral("jpg")}));
    }

    // Removing a type does not touch rules that use it: the rule keeps pdf.
    void removingATypeLeavesRules()
    {
        add_types({QStringLiteral("pdf")});
        const SortingRule rule =
            SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("/d"), 1);
        FileTypeDialog dialog;
        select_rows(dialog, {0});
        click(&dialog, QStringLiteral("Remove Selected"));
        QVERIFY(known_types().isEmpty());
        QCOMPARE(SortingRule::get_by_id(rule.id).file_type, QStringLiteral("pdf"));
        RuleDialog editor(SortingRule::get_by_id(rule.id));
        // The rule editor then offers no types, but it still shows the rule's own pdf as the
        // current text.
        QCOMPARE(editor.fileTypeInput->count(), 0);
        QCOMPARE(editor.fileTypeInput->currentText(), QStringLiteral("pdf"));
    }

    // Over the main window and modal to it alone, so that it opens centred there and the tray
    // menu stays usable.
    void manageFileTypesOverTheMainWindow()
    {
        add_types({QStringLiteral("pdf")});
        MainForm window;
        QWidget *parent = nullptr;
        bool modal = false;
        Qt::WindowModality modality = Qt::NonModal;
        QStringList shown;
        // The callback runs once the dialog is opened modally, while the trigger below is still
        // blocked inside it.
        onNextModal([&](QWidget *opened) {
            auto *dialog = qobject_cast<FileTypeDialog *>(opened);
            parent = dialog->parentWidget();
            modal = dialog->isModal();
            modality = dialog->windowModality();
            shown = listed(*dialog);
            InputDialog::setNextResult(QStringLiteral("mp3"));
            click(dialog, QStringLiteral("Add"));
            // Escape closes the dialog, which lets the trigger call return.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        WindowParts::trigger(window, QStringLiteral("manage_file_types"));
        QCOMPARE(parent, &window);
        QVERIFY(modal);
        QCOMPARE(int(modality), int(Qt::WindowModal));
        QCOMPARE(shown, QStringList({QStringLiteral("pdf")}));
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf"), QStringLiteral("mp3")}));
        QVERIFY(MessageBox::shown().isEmpty());

        RuleDialog editor;
        // A rule editor made afterwards reads the store and lists mp3 as its second item.
        QCOMPARE(editor.fileTypeInput->itemText(1), QStringLiteral("mp3"));
    }
};

QTEST_MAIN(TestFileTypeDialog)

#include "TestFileTypeDialog.moc"
