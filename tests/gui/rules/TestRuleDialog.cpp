/*
 * Qt Test cases for the rule editor dialog, run against a database that TestEnvironment empties
 * before each case. Most cases seed known file types or an existing SortingRule, build a
 * RuleDialog, then fill or read its inputs. They then save through saveRule, the Save button or
 * Enter, and check the dialog result along with what SortingRule and FileTypes hold afterwards.
 * MessageBox and FileDialog are put into testing mode once, so cases can read warnings and folder
 * requests back through shown, last and requests; init clears those records. Each _data method
 * feeds the test of the same name row by row through QFETCH.
 */
#include "ModalDialog.h"
#include "TestEnvironment.h"

#include "rules/RuleDialog.h"
#include "store/FileTypes.h"
#include "store/SortingRule.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Creates one known type per string, in list order. The dialog lists types in that order, which is
// why newRuleDefaults expects "zip" first from zip, pdf, doc. An empty list creates nothing.
void add_types(const QStringList &types)
{
    for (const QString &type : types)
        FileTypes::create(type);
}

// Collects item texts in index order, so a comparison checks order as well as content. Text typed
// into fileTypeInput's line edit that is not an item is left out.
QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Reads the stored known types back, so a test can prove that saving a typed or unknown type
// neither adds nor renames one.
QStringList known_types()
{
    QStringList texts;
    for (const FileTypes &type : FileTypes::all())
        texts << type.file_type;
    return texts;
}

// Matches a push button by exact text anywhere below the dialog and returns null when none
// matches. The QVERIFY checks in layoutTopToBottom then fail cleanly, while callers that click the
// result assume the button exists.
QPushButton *button(const QWidget *dialog, const QString &text)
{
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

}  // namespace

// QTEST_MAIN builds one instance, so the environment member lives across every case and data row.
class TestRuleDialog : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    // Runs once before any case; the testing mode stays on for the whole run.
    void initTestCase()
    {
        MessageBox::setTesting(true);
        FileDialog::setTesting(true);
    }

    // Runs before every case and before each data row, so no row sees rules, types, warnings or
    // folder requests left by an earlier one.
    void init()
    {
        TestEnvironment::clear_database();
        MessageBox::clearShown();
        FileDialog::clearRequests();
    }

    // Labels are compared in the order findChildren returns them, so the check covers their
    // top-to-bottom sequence as well as their texts. The file type box must accept free text,
    // while the priority box allows only its listed values, 0 to 10.
    void layoutTopToBottom()
    {
        RuleDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("OVRIN:PD - Add/Edit Rule"));
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text();
        QCOMPARE(labels,
                 QStringList({QStringLiteral("Keyword (* for all files):"), QStringLiteral("File Type:"),
                              QStringLiteral("Destination:"), QStringLiteral("Priority:"),
                              QStringLiteral("Rules with lower numbers run first")}));
        QVERIFY(dialog.fileTypeInput->isEditable());
        QVERIFY(!dialog.priorityInput->isEditable());
        QCOMPARE(items(dialog.priorityInput),
                 QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                              QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")}));
        // The priority hint appears both as a visible label and as the box's accessible
        // description.
        QCOMPARE(dialog.priorityInput->accessibleDescription(), QStringLiteral("Rules with lower numbers run first"));
        QVERIFY(button(&dialog, QStringLiteral("Select Folder")));
        QVERIFY(button(&dialog, QStringLiteral("Save")));
    }

    // With no known types the file type box shows empty text. Otherwise it shows the first type
    // added, not the first alphabetically.
    void newRuleDefaults_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no known types") << QStringList{} << "";
        QTest::newRow("first known type, in the order added")
            << QStringList{QStringLiteral("zip"), QStringLiteral("pdf"), QStringLiteral("doc")} << "zip";
    }

    // A dialog built without a rule has no rule and opens with an empty keyword, an empty
    // destination and priority 1.
    void newRuleDefaults()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, shown);
        add_types(types);
        RuleDialog dialog;
        QVERIFY(!dialog.rule);
        QCOMPARE(dialog.keywordInput->text(), QString());
        QCOMPARE(items(dialog.fileTypeInput), types);
        QCOMPARE(dialog.fileTypeInput->currentText(), shown);
        QCOMPARE(dialog.destinationInput->text(), QString());
        QCOMPARE(dialog.priorityInput->currentText(), QStringLiteral("1"));

        dialog.destinationInput->setText(QStringLiteral("/d"));
        // saveRule is called directly, without showing the dialog; only the destination was
        // filled, so the stored rule shows the defaults.
        dialog.saveRule();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The database was emptied in init, so the first rule is the only one and must be the one
        // just created, enabled by default.
        const SortingRule created = SortingRule::all().first();
        QCOMPARE(created.keyword, QString());
        QCOMPARE(created.file_type, shown);
        QCOMPARE(created.destination, QStringLiteral("/d"));
        QCOMPARE(created.priority, 1);
        QVERIFY(created.enabled);
    }

    // Which file type an existing rule opens with, and what saving without touching the box keeps.
    void fileTypePreselection_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("rule_type");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("stored");
        // A rule stored as "PDF" selects the known "pdf" at index 1, and saving untouched stores
        // the known spelling "pdf".
        QTest::newRow("case-free match") << QStringList{QStringLiteral("jpg"), QStringLiteral("pdf")} << "PDF"
                                         << "pdf" << 1 << "pdf";
        QTest::newRow("exact match") << QStringList{QStringLiteral("jpg"), QStringLiteral("pdf")} << "jpg"
                                     << "jpg" << 0 << "jpg";
        // With both "PDF" and "pdf" known, "Pdf" selects the first case-free match, "PDF" at index
        // 1. Saving still stores "pdf", because saving lowercases whatever the box shows.
        QTest::newRow("PDF and pdf known: the first")
            << QStringList{QStringLiteral("doc"), QStringLiteral("PDF"), QStringLiteral("pdf")} << "Pdf"
            << "PDF" << 1 << "pdf";
        QTest::newRow("unknown type shows its own text") << QStringList{QStringLiteral("pdf")} << "all"
                                                         << "all" << -1 << "all";
        QTest::newRow("unknown type, no known types") << QStringList{} << "all"
                                                      << "all" << -1 << "all";
        // A type with a leading dot and capitals matches no known type: it is shown as stored,
        // with index -1. Saving then normalises it to "deb".
        QTest::newRow("imported with a dot") << QStringList{} << ".Deb"
                                             << ".Deb" << -1 << "deb";
        QTest::newRow("empty type stays empty") << QStringList{QStringLiteral("pdf")} << ""
                                                << "" << -1 << "";
        // Matching is of the whole text: "pdf" does not select "pdfx".
        QTest::newRow("a part is no match") << QStringList{QStringLiteral("pdfx")} << "pdf"
                                            << "pdf" << -1 << "pdf";
    }

    // Index -1 means the rule's type sits in the editable line with no list item selected.
    void fileTypePreselection()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, rule_type);
        QFETCH(QString, shown);
        QFETCH(int, index);
        QFETCH(QString, stored);
        add_types(types);
        const SortingRule rule = SortingRule::create(QStringLiteral("k"), rule_type, QStringLiteral("/d"), 4);
        RuleDialog dialog(rule);
        QCOMPARE(dialog.fileTypeInput->currentText(), shown);
        QCOMPARE(dialog.fileTypeInput->currentIndex(), index);

        dialog.saveRule();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(SortingRule::get_by_id(rule.id).file_type, stored);
        // Saving any row, including an unknown type, leaves the known types exactly as seeded.
        QCOMPARE(known_types(), types);
    }

    void priorityPreselection_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("index");
        // The eleven values the priority box offers for a priority inside 0 to 10.
        const QStringList offered = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                     QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")};
        QTest::newRow("0 from the setup guide") << 0 << offered << 0;
        QTest::newRow("1") << 1 << offered << 1;
        QTest::newRow("10") << 10 << offered << 10;
        // An out-of-range value is added where it keeps the list ascending: -3 goes in front at
        // index 0, and 11 is appended at index 11.
        QTest::newRow("negative, from Move Up") << -3 << QStringList{QStringLiteral("-3")} + offered << 0;
        QTest::newRow("11, from Move Down") << 11 << offered + QStringList{QStringLiteral("11")} << 11;
    }

    // Every stored priority is shown, one outside 0 to 10 as an item of its own, current, so that
    // saving keeps it.
    void priorityPreselection()
    {
        // Each row creates a rule with that priority and opens it for editing.
        QFETCH(int, priority);
        QFETCH(QStringList, offered);
        QFETCH(int, index);
        const SortingRule rule =
            SortingRule::create(QStringLiteral("k"), QStringLiteral("pdf"), QStringLiteral("/d"), priority);
        RuleDialog dialog(rule);
        QCOMPARE(items(dialog.priorityInput), offered);
        QCOMPARE(dialog.priorityInput->currentIndex(), index);
        QCOMPARE(dialog.priorityInput->currentText(), QString::number(priority));

        // The keyword is changed so that the save is a real update. The priority box is left
        // alone, and the stored priority must come back unchanged.
        dialog.keywordInput->setText(QStringLiteral("changed"));
        dialog.saveRule();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const SortingRule stored = SortingRule::get_by_id(rule.id);
        QCOMPARE(stored.priority, priority);
        QCOMPARE(stored.keyword, QStringLiteral("changed"));
    }

    // With "-2" prepended, findText("4") returns index 5. Picking it replaces the out-of-range
    // value, and 4 is stored.
    void priorityOutsideRangeReplacedWhenPicked()
    {
        const SortingRule rule =
            SortingRule::create(QStringLiteral("k"), QStringLiteral("pdf"), QStringLiteral("/d"), -2);
        RuleDialog dialog(rule);
        dialog.priorityInput->setCurrentIndex(dialog.priorityInput->findText(QStringLiteral("4")));
        dialog.saveRule();
        QCOMPARE(SortingRule::get_by_id(rule.id).priority, 4);
    }

    // A disabled rule with a regular expression keyword, opened and saved with edited text.
    void existingRuleShownAndSavedExactly()
    {
        add_types({QStringLiteral("pdf")});
        SortingRule rule = SortingRule::create(QStringLiteral("^inv.*"), QStringLiteral("pdf"),
                                               QStringLiteral("/home/u/Inv"), 3, false);
        RuleDialog dialog(rule);
        QCOMPARE(dialog.keywordInput->text(), QStringLiteral("^inv.*"));
        QCOMPARE(dialog.destinationInput->text(), QStringLiteral("/home/u/Inv"));
        QCOMPARE(dialog.priorityInput->currentText(), QStringLiteral("3"));

        // Leading and trailing spaces in the keyword and the destination are stored as typed, not
        // trimmed.
        dialog.keywordInput->setText(QStringLiteral("  Spaced Keyword "));
        dialog.destinationInput->setText(QStringLiteral("/home/u/Spaced Folder "));
        dialog.saveRule();
        const SortingRule stored = SortingRule::get_by_id(rule.id);
        QCOMPARE(stored.keyword, QStringLiteral("  Spaced Keyword "));
        QCOMPARE(stored.destination, QStringLiteral("/home/u/Spaced Folder "));
        QCOMPARE(stored.priority, 3);
        // The enabled flag has no input in the dialog; saving keeps false, and the single rule
        // shows the edit updated it in place.
        QVERIFY(!stored.enabled);
        QCOMPARE(SortingRule::all().size(), 1);
    }

    // The line edit is cleared first because the box opens on "pdf". The typed "docx" matches no
    // known type and is stored without becoming one.
    void typedFileTypeStoredWithoutTouchingKnownTypes()
    {
        add_types({QStringLiteral("pdf"), QStringLiteral("jpg")});
        RuleDialog dialog;
        QTest::keyClicks(dialog.keywordInput, QStringLiteral("*"));
        dialog.fileTypeInput->lineEdit()->clear();
        QTest::keyClicks(dialog.fileTypeInput->lineEdit(), QStringLiteral("docx"));
        QTest::keyClicks(dialog.destinationInput, QStringLiteral("/d"));
        // Clicking the Save button exercises the button's connection, not just saveRule.
        button(&dialog, QStringLiteral("Save"))->click();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(SortingRule::all().first().file_type, QStringLiteral("docx"));
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf"), QStringLiteral("jpg")}));
    }

    // Typed text is stored as the sorting compares it with a file's extension: without a leading
    // dot, in lower case; neither Qt's completion nor a known type changes it otherwise.
    void typedFileTypeStoredAsCompared_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("stored");
        // "pd" is the start of "pdf", yet neither Save nor Enter lets completion turn it into the
        // known type.
        QTest::newRow("beginning of a known type, Save") << "pd" << false << "pd";
        QTest::newRow("beginning of a known type, Enter") << "pd" << true << "pd";
        QTest::newRow("known type in capitals, Save") << "PDF" << false << "pdf";
        QTest::newRow("known type in capitals, Enter") << "PDF" << true << "pdf";
        QTest::newRow("leading dot") << ".deb" << false << "deb";
        QTest::newRow("leading dot and capitals, Enter") << ".DEB" << true << "deb";
        // Only the leading dot is removed: ".Tar.gz" becomes "tar.gz".
        QTest::newRow("inner dot kept") << ".Tar.gz" << false << "tar.gz";
        QTest::newRow("all in capitals") << "ALL" << false << "all";
    }

    // Known types are seeded so that completion has candidates to offer against the typed text.
    void typedFileTypeStoredAsCompared()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, stored);
        add_types({QStringLiteral("pdf"), QStringLiteral("jpg")});
        RuleDialog dialog;
        // The dialog is shown and made active so that the key clicks, including Return, reach a
        // focused window as real typing would.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(dialog.destinationInput, QStringLiteral("/d"));
        dialog.fileTypeInput->setFocus();
        dialog.fileTypeInput->lineEdit()->clear();
        QTest::keyClicks(dialog.fileTypeInput->lineEdit(), typed);
        // Return in the file type line edit must accept the dialog and store the same normalised
        // text as the Save button.
        if (enter)
            QTest::keyClick(dialog.fileTypeInput->lineEdit(), Qt::Key_Return);
        else
            button(&dialog, QStringLiteral("Save"))->click();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(SortingRule::all().first().file_type, stored);
        QCOMPARE(known_types(), QStringList({QStringLiteral("pdf"), QStringLiteral("jpg")}));
    }

    // A keyword that does not compile would match nothing and log an error for every file: the
    // editor refuses it, names the engine's error and shows the forms that work.
    void keywordMustCompile_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("error");  // empty: accepted
        // The shell pattern "*.pdf" is refused, yet a lone "*" below is accepted: it is the
        // label's "* for all files" form.
        QTest::newRow("shell form") << "*.pdf"
                                    << "quantifier does not follow a repeatable item";
        QTest::newRow("open group") << "(invoice"
                                    << "missing closing parenthesis";
        QTest::newRow("open class") << "[0-9"
                                    << "missing terminating ] for character class";
        QTest::newRow("any name") << "*"
                                  << "";
        // An empty keyword is accepted and, per the row name, matches every name.
        QTest::newRow("empty matches every name") << ""
                                                  << "";
        QTest::newRow("ends in .pdf") << "\\.pdf$"
                                      << "";
        QTest::newRow("plain word") << "invoice"
                                    << "";
        QTest::newRow("anchored") << "^inv.*"
                                  << "";
    }

    // An existing rule keyed "old" is edited, so a refusal can be seen as the stored keyword
    // staying "old".
    void keywordMustCompile()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, error);
        const SortingRule rule =
            SortingRule::create(QStringLiteral("old"), QStringLiteral("pdf"), QStringLiteral("/d"), 2);
        RuleDialog dialog(rule);
        dialog.show();
        dialog.keywordInput->clear();
        QTest::keyClicks(dialog.keywordInput, keyword);
        button(&dialog, QStringLiteral("Save"))->click();

        if (error.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(SortingRule::get_by_id(rule.id).keyword, keyword);
            return;
        }
        // A refused keyword leaves the dialog open, with exactly one warning parented to it and
        // titled like the dialog.
        QVERIFY(dialog.isVisible());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Warning));
        QCOMPARE(MessageBox::last().parent, &dialog);
        QCOMPARE(MessageBox::last().title, QStringLiteral("OVRIN:PD - Add/Edit Rule"));
        // %1 is the keyword as typed and %2 the engine's error text from the data row. The message
        // ends with the two working forms.
        QCOMPARE(MessageBox::last().text,
                 QStringLiteral("The keyword \"%1\" is not a valid regular expression: %2.\n\n"
                                "The keyword is searched in the file name as a regular expression. For names "
                                "ending in .pdf write \\.pdf$; for every file of a type write * and choose the "
                                "type under File Type.")
                     .arg(keyword, error));
        // The rejected text stays in the field so the user can correct it.
        QCOMPARE(dialog.keywordInput->text(), keyword);
        QCOMPARE(SortingRule::get_by_id(rule.id).keyword, QStringLiteral("old"));
    }

    // A keyword that no search could keep to its budget is refused as well, saying why: PCRE2's
    // interpreter, which takes what it cannot compile to machine code, is far slower.
    void keywordMustKeepToItsBudget_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("why");  // empty: accepted
        // 6000 copies of "(a?)" make 24000 characters and 6000 groups; the reason given is the
        // length, so length is reported before the group count.
        QTest::newRow("6000 groups") << QStringLiteral("(a?)").repeated(6000) << "it is longer than 1000 characters";
        QTest::newRow("1001 characters") << QString(1001, QLatin1Char('a')) << "it is longer than 1000 characters";
        // 101 groups take only 404 characters, so here the group limit is what is exceeded.
        QTest::newRow("101 groups") << QStringLiteral("(a?)").repeated(101) << "it has more than 100 groups";
        // "(*NO_JIT)invoice" is a valid expression but turns machine code off, and the dialog
        // refuses it for that.
        QTest::newRow("no machine code") << "(*NO_JIT)invoice"
                                         << "it cannot be compiled to machine code (it turns that off with (*NO_JIT))";
        // The limits are inclusive: exactly 1000 characters, or 100 groups in 400 characters, is
        // accepted.
        QTest::newRow("1000 characters") << QString(1000, QLatin1Char('a')) << "";
        QTest::newRow("100 groups") << QStringLiteral("(a?)").repeated(100) << "";
    }

    void keywordMustKeepToItsBudget()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, why);
        const SortingRule rule =
            SortingRule::create(QStringLiteral("old"), QStringLiteral("pdf"), QStringLiteral("/d"), 2);
        RuleDialog dialog(rule);
        dialog.show();
        // setText avoids typing thousands of characters key by key, as keyClicks would.
        dialog.keywordInput->setText(keyword);
        button(&dialog, QStringLiteral("Save"))->click();

        // An accepted keyword shows no warning and replaces "old".
        if (why.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
            QCOMPARE(SortingRule::get_by_id(rule.id).keyword, keyword);
            return;
        }
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Warning));
        QCOMPARE(MessageBox::last().text,
                 QStringLiteral("The keyword \"%1\" is too costly to search in every file "
                                "name: %2.\n\nWrite a shorter keyword with fewer groups.")
                     .arg(keyword, why));
        // As with an invalid expression, the dialog stays open and the stored keyword is
        // untouched.
        QVERIFY(dialog.isVisible());
        QCOMPARE(SortingRule::get_by_id(rule.id).keyword, QStringLiteral("old"));
    }

    // Down moves the selection from the first item, "pdf", to "jpg", and that item's text is what
    // gets stored.
    void fileTypePickedFromTheList()
    {
        add_types({QStringLiteral("pdf"), QStringLiteral("jpg")});
        RuleDialog dialog;
        QTest::keyClick(dialog.fileTypeInput, Qt::Key_Down);
        QCOMPARE(dialog.fileTypeInput->currentText(), QStringLiteral("jpg"));
        QTest::keyClicks(dialog.destinationInput, QStringLiteral("/d"));
        button(&dialog, QStringLiteral("Save"))->click();
        QCOMPARE(SortingRule::all().first().file_type, QStringLiteral("jpg"));
    }

    // A destination that is not an absolute path would land below the working folder.
    void destinationMustBeAbsolute_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("accepted");
        // A "~" is not expanded: a home shorthand counts as relative and is refused, and so is an
        // empty destination.
        QTest::newRow("relative") << "Documents/PDF" << false;
        QTest::newRow("home shorthand") << "~/Documents/PDF" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absolute") << "/home/u/Documents/PDF" << true;
    }

    // The dialog is shown so that isVisible reports whether Save accepted and closed it.
    void destinationMustBeAbsolute()
    {
        QFETCH(QString, destination);
        QFETCH(bool, accepted);
        RuleDialog dialog;
        dialog.show();
        QTest::keyClicks(dialog.keywordInput, QStringLiteral("*"));
        QTest::keyClicks(dialog.destinationInput, destination);
        button(&dialog, QStringLiteral("Save"))->click();

        QCOMPARE(dialog.isVisible(), !accepted);
        // Accepted or refused, the destination text is left exactly as typed.
        QCOMPARE(dialog.destinationInput->text(), destination);
        if (accepted) {
            QVERIFY(MessageBox::shown().isEmpty());
            QCOMPARE(SortingRule::all().first().destination, destination);
            return;
        }
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(int(MessageBox::last().kind), int(MessageBox::Kind::Warning));
        QCOMPARE(MessageBox::last().parent, &dialog);
        QCOMPARE(MessageBox::last().title, QStringLiteral("OVRIN:PD - Add/Edit Rule"));
        QCOMPARE(MessageBox::last().text, QStringLiteral("The destination must be an absolute folder path."));
        // A refused destination on a new rule stores nothing at all.
        QVERIFY(SortingRule::all().isEmpty());
    }

    // Each dialog reads known types when it is built. "before" keeps "pdf" after it is deleted and
    // never shows "mp3", while "after" sees only "mp3".
    void knownTypesReadAtEachOpening()
    {
        add_types({QStringLiteral("pdf")});
        RuleDialog before;
        FileTypes::create(QStringLiteral("mp3"));
        FileTypes::get_by_text(QStringLiteral("pdf")).delete_instance();
        RuleDialog after;
        QCOMPARE(items(before.fileTypeInput), QStringList({QStringLiteral("pdf")}));
        QCOMPARE(items(after.fileTypeInput), QStringList({QStringLiteral("mp3")}));
    }

    void selectDestination_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder chosen") << "/home/u/Pictures"
                                       << "/home/u/Pictures";
        // An empty result stands for a cancelled folder dialog, and the field then keeps "/old".
        QTest::newRow("cancelled") << ""
                                   << "/old";
    }

    // setNextResult preloads the answer the next folder request returns, and the request itself is
    // recorded for checking.
    void selectDestination()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        RuleDialog dialog;
        dialog.destinationInput->setText(QStringLiteral("/old"));
        FileDialog::setNextResult(chosen);
        button(&dialog, QStringLiteral("Select Folder"))->click();

        QCOMPARE(FileDialog::requests().size(), 1);
        const FileDialog::Request request = FileDialog::requests().first();
        QCOMPARE(int(request.kind), int(FileDialog::Kind::ExistingDirectory));
        QCOMPARE(request.parent, &dialog);
        QCOMPARE(request.caption, QStringLiteral("Select Destination Folder"));
        // The folder dialog is opened with an empty start directory, not at the current
        // destination.
        QCOMPARE(request.dir, QString());
        QCOMPARE(dialog.destinationInput->text(), expected);
        // Choosing a folder fills the field only; nothing is saved until Save.
        QVERIFY(SortingRule::all().isEmpty());
    }

    // Run modally as the commands do: Save (or Enter in a field) accepts; closing stores nothing.
    void modalResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("stored");
        QTest::newRow("Save") << "save" << int(QDialog::Accepted) << 1;
        QTest::newRow("Enter in the keyword") << "enter" << int(QDialog::Accepted) << 1;
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected) << 0;
        QTest::newRow("close button") << "close" << int(QDialog::Rejected) << 0;
    }

    // exec blocks until the dialog closes. onNextModal supplies the code that acts on the dialog
    // once exec has opened it, and it casts the opened widget back to RuleDialog.
    void modalResult()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(int, stored);
        RuleDialog dialog;
        // how is captured by value because the callback runs later, inside exec.
        onNextModal([how](QWidget *modal) {
            auto *opened = qobject_cast<RuleDialog *>(modal);
            // The destination is filled first so that the save paths pass the absolute-path check;
            // the keyword "report" compiles.
            QTest::keyClicks(opened->destinationInput, QStringLiteral("/d"));
            QTest::keyClicks(opened->keywordInput, QStringLiteral("report"));
            if (how == QStringLiteral("save"))
                button(opened, QStringLiteral("Save"))->click();
            else if (how == QStringLiteral("enter"))
                QTest::keyClick(opened->keywordInput, Qt::Key_Return);
            else if (how == QStringLiteral("escape"))
                QTest::keyClick(opened, Qt::Key_Escape);
            else
                opened->close();
        });
        // exec's return value is compared with the expected result, and the rule count shows
        // whether anything was stored.
        QCOMPARE(dialog.exec(), result);
        QCOMPARE(SortingRule::all().size(), stored);
        // None of the four ways of closing opens a folder dialog or shows a warning.
        QVERIFY(FileDialog::requests().isEmpty());
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

// Creates the application object and runs every private slot in declaration order. The moc include
// below supplies the Q_OBJECT code for this class defined in a .cpp file.
QTEST_MAIN(TestRuleDialog)

#include "TestRuleDialog.moc"
