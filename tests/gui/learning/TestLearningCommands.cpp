/*
 * Tests LearningCommands with the real program database and rule editor. An offer emitted by its
 * learner shows in an offer window, where Make Rule opens the Add Rule editor already filled in
 * and Not Now declines. The Learned tab lists and removes patterns, and its check turns learning
 * on and off. Before each test, init empties the database and the learned pattern table, clears
 * recorded message boxes, enables learning and creates the Invoices folder. Modal editors are
 * answered by onNextModal handlers, which must be registered before the click that opens the
 * editor, because the click blocks until the editor closes.
 */
#include "Boxes.h"
#include "ModalDialog.h"
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "core/Config.h"
#include "learning/LearnedPage.h"
#include "learning/LearningCommands.h"
#include "learning/MoveLearner.h"
#include "mainwindow/MainForm.h"
#include "rules/RuleDialog.h"
#include "store/Database.h"
#include "store/SortingRule.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

// The offer as the window shows it, its answers, the Learned tab and its check, against the real
// program database and the real rule editor; without a tray the offer shows at once.
class TestLearningCommands : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // The destination of every offer, recreated by init before each test.
    QString invoices;

    // A pattern counted three times and offered, as the learner leaves it.
    static LearnedOffer offered(LearnedPattern::Kind kind, const QString &pattern, const QString &destination)
    {
        // Each count_move returns the pattern with its new count, so after three moves counted
        // holds the stored id and a count of 3.
        LearnedPattern counted;
        for (int i = 0; i < 3; ++i)
            counted = LearnedPattern::count_move(destination, kind, pattern, pattern);
        // Setting the state to Offered matches what the learner does before emitting an offer, so
        // accepting or declining starts from that state.
        LearnedPattern::set_state(counted.id, LearnedPattern::State::Offered);
        return LearnedOffer{counted.id, kind, pattern, destination, 3};
    }

    // A pattern id that is not in the table reads as Counting.
    static LearnedPattern::State state_of(qint64 id)
    {
        for (const LearnedPattern &pattern : LearnedPattern::all()) {
            if (pattern.id == id)
                return pattern.state;
        }
        return LearnedPattern::State::Counting;
    }

    // Runs the offer through the window's Make Rule; `save` answers the editor.
    void make_rule(LearningCommands &commands, const LearnedOffer &offer, bool save, QStringList *filled)
    {
        // Emitting the learner's signal directly stands in for real file moves reaching the
        // threshold.
        emit commands.learner()->offered(offer);
        RuleOfferWindow *window = commands.offer_window();
        QVERIFY(window);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("question"))->text(), offer.question());
        // The handler records keyword, file type and destination as the editor was opened, then
        // either saves or cancels.
        onNextModal([save, filled](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            if (!dialog)
                return;
            *filled << dialog->keywordInput->text() << dialog->fileTypeInput->currentText()
                    << dialog->destinationInput->text();
            if (save)
                dialog->saveRule();
            else
                dialog->reject();
        });
        window->make_rule_button->click();
    }

private slots:
    // Message boxes are then recorded instead of shown, so clearShown and shown() can check them
    // without blocking.
    void initTestCase() { MessageBox::setTesting(true); }

    void init()
    {
        TestEnvironment::clear_database();
        // The table is created before rows are removed, so it exists even if an earlier test
        // dropped it.
        LearnedPattern::create_table();
        for (const LearnedPattern &pattern : LearnedPattern::all())
            LearnedPattern::remove(pattern.id);
        MessageBox::clearShown();
        // Learning must be on for the learner to run in the tests that expect it.
        Config::instance().set_learning_enabled(true);
        invoices = environment.make_folder(QStringLiteral("Documents/Invoices"));
    }

    // An extension offer becomes keyword "*" with that file type, and a word offer becomes that
    // keyword with file type "all".
    void make_rule_opens_add_rule_filled_in_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("file_type");
        QTest::newRow("by extension") << int(LearnedPattern::Kind::Extension) << "pdf"
                                      << "*"
                                      << "pdf";
        QTest::newRow("by word") << int(LearnedPattern::Kind::Keyword) << "invoice"
                                 << "invoice"
                                 << "all";
    }

    void make_rule_opens_add_rule_filled_in()
    {
        QFETCH(int, kind);
        QFETCH(QString, pattern);
        QFETCH(QString, keyword);
        QFETCH(QString, file_type);
        QWidget window;
        QTabWidget tabs(&window);
        int rules_changed = 0;
        LearningCommands commands(
            &window, nullptr, &tabs, [] { return QStringList(); }, [&rules_changed] { ++rules_changed; });
        const LearnedOffer offer = offered(LearnedPattern::Kind(kind), pattern, invoices);
        QStringList filled;
        make_rule(commands, offer, true, &filled);
        QCOMPARE(filled, (QStringList{keyword, file_type, invoices}));
        const QVector<SortingRule> rules = SortingRule::all();
        QCOMPARE(rules.size(), 1);
        QCOMPARE(rules.first().keyword, keyword);
        QCOMPARE(rules.first().file_type, file_type);
        QCOMPARE(rules.first().destination, invoices);
        // The rules-changed callback fires once for the one saved rule.
        QCOMPARE(rules_changed, 1);
        expect_box(&window, MessageBox::Kind::Information, QStringLiteral("Add Rule"),
                   QStringLiteral("Rule added successfully."));
        // Making the rule does not decline the pattern, which stays Offered.
        QCOMPARE(state_of(offer.pattern_id), LearnedPattern::State::Offered);
    }

    void declined_by_not_now_or_a_cancelled_editor()
    {
        QWidget window;
        QTabWidget tabs(&window);
        LearningCommands commands(
            &window, nullptr, &tabs, [] { return QStringList(); }, [] {});
        const LearnedOffer first = offered(LearnedPattern::Kind::Extension, QStringLiteral("pdf"), invoices);
        QStringList filled;
        make_rule(commands, first, false, &filled);
        // Three filled values prove the editor did open before it was cancelled.
        QCOMPARE(filled.size(), 3);
        // A cancelled editor counts as declining the offer.
        QCOMPARE(state_of(first.pattern_id), LearnedPattern::State::Declined);

        const LearnedOffer second = offered(LearnedPattern::Kind::Extension, QStringLiteral("jpg"), invoices);
        emit commands.learner()->offered(second);
        QVERIFY(commands.offer_window());
        commands.offer_window()->not_now_button->click();
        QCOMPARE(state_of(second.pattern_id), LearnedPattern::State::Declined);
        QVERIFY(SortingRule::all().isEmpty());
        // Neither way of declining shows a message box.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void the_learned_tab_lists_and_removes()
    {
        QWidget window;
        QTabWidget tabs(&window);
        LearningCommands commands(
            &window, nullptr, &tabs, [] { return QStringList(); }, [] {});
        // One count leaves this pattern Counting, beside the declined one below.
        LearnedPattern::count_move(invoices, LearnedPattern::Kind::Extension, QStringLiteral("pdf"),
                                   QStringLiteral("pdf"));
        const LearnedOffer declined = offered(LearnedPattern::Kind::Keyword, QStringLiteral("invoice"), invoices);
        LearningCommands::decline(declined);
        LearnedPage *page = commands.page();
        QCOMPARE(tabs.tabText(tabs.indexOf(page)), QStringLiteral("Learned"));
        page->populate();
        // The counting pdf pattern is row 0 and the declined word is row 1. Column 0 describes the
        // pattern, column 2 holds its count and column 3 its state.
        QCOMPARE(page->table->rowCount(), 2);
        QCOMPARE(page->table->item(0, 0)->text(), QStringLiteral("Extension pdf"));
        QCOMPARE(page->table->item(0, 3)->text(), QStringLiteral("Counting"));
        QCOMPARE(page->table->item(1, 0)->text(), QStringLiteral("Word \"invoice\""));
        QCOMPARE(page->table->item(1, 2)->text(), QStringLiteral("3"));
        QCOMPARE(page->table->item(1, 3)->text(), QStringLiteral("Declined"));
        page->table->selectRow(1);
        // Removing the selected declined row deletes it from the table view and the database
        // alike, leaving only the pdf pattern.
        page->remove_button->click();
        QCOMPARE(page->table->rowCount(), 1);
        QCOMPARE(LearnedPattern::all().size(), 1);
        QCOMPARE(LearnedPattern::all().first().pattern, QStringLiteral("pdf"));
    }

    void a_new_rules_destination_is_watched_again()
    {
        QWidget window;
        QTabWidget tabs(&window);
        const QString desktop = environment.make_folder(QStringLiteral("Desktop"));
        LearningCommands commands(
            &window, nullptr, &tabs, [desktop] { return QStringList{desktop}; }, [] {});
        const QString photos = environment.make_folder(QStringLiteral("Sorted/Photos"));
        QVERIFY(!commands.learner()->learning_folders().contains(photos));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("jpg"), photos);
        // Re-reads the rules, so the destination of a rule stored after construction is watched as
        // well.
        commands.watch_again();
        QVERIFY(commands.learner()->running());
        QVERIFY(commands.learner()->learning_folders().contains(photos));
    }

    // In the window, a rule stored by the Rules tab's own command is learned from at once.
    void a_rule_added_in_the_window_is_learned_from()
    {
        // The full window wires its own LearningCommands to the Rules tab's add command.
        MainForm window;
        const QString photos = environment.make_folder(QStringLiteral("Sorted/Photos"));
        const MoveLearner *learner = window.findChild<LearningCommands *>()->learner();
        QVERIFY(!learner->learning_folders().contains(photos));
        // Fills the editor and presses its Save button, which stores the rule while the command is
        // still running.
        onNextModal([&photos](QWidget *modal) {
            auto *dialog = qobject_cast<RuleDialog *>(modal);
            dialog->keywordInput->setText(QStringLiteral("*"));
            dialog->fileTypeInput->setEditText(QStringLiteral("jpg"));
            dialog->destinationInput->setText(photos);
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Save"))
                    button->click();
        });
        WindowParts::trigger(window, QStringLiteral("add_rule"));
        QCOMPARE(SortingRule::by_priority().size(), 1);
        // The test never calls watch_again, so the window must itself make the new rule's
        // destination watched.
        QVERIFY(learner->learning_folders().contains(photos));
    }

    void a_database_without_the_table_gets_it_with_learning_off()
    {
        // Simulates a database made before the learned pattern table existed.
        Database::connection().run(QStringLiteral("DROP TABLE \"learnedpattern\""));
        Config::instance().set_learning_enabled(false);
        QWidget window;
        QTabWidget tabs(&window);
        LearningCommands commands(
            &window, nullptr, &tabs, [] { return QStringList(); }, [] {});
        QVERIFY(!commands.page()->enabled_check->isChecked());
        QVERIFY(!commands.learner()->running());
        // all() succeeds and is empty, so constructing LearningCommands created the missing table
        // without showing any message.
        QVERIFY(LearnedPattern::all().isEmpty());  // the table is there
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void the_check_turns_learning_off_and_forgets_what_was_counted()
    {
        QWidget window;
        QTabWidget tabs(&window);
        const QString desktop = environment.make_folder(QStringLiteral("Desktop"));
        LearningCommands commands(
            &window, nullptr, &tabs, [desktop] { return QStringList{desktop}; }, [] {});
        QVERIFY(commands.page()->enabled_check->isChecked());
        QVERIFY(commands.learner()->running());
        LearnedPattern::count_move(invoices, LearnedPattern::Kind::Extension, QStringLiteral("pdf"),
                                   QStringLiteral("pdf"));
        const LearnedOffer declined = offered(LearnedPattern::Kind::Extension, QStringLiteral("jpg"), invoices);
        LearningCommands::decline(declined);

        // Unchecking stores the setting, stops the learner and removes the counting pattern, while
        // the declined one stays.
        commands.page()->enabled_check->setChecked(false);
        QVERIFY(!Config::instance().learning_enabled());
        QVERIFY(!commands.learner()->running());
        QCOMPARE(LearnedPattern::all().size(), 1);  // the declined one stays declined
        // The Learned tab is refreshed to the one remaining pattern.
        QCOMPARE(commands.page()->table->rowCount(), 1);

        // Checking again both stores the setting and restarts the learner.
        commands.page()->enabled_check->setChecked(true);
        QVERIFY(Config::instance().learning_enabled());
        QVERIFY(commands.learner()->running());
    }
};

// The offer window, editor and tabs are widgets, so a full QApplication is needed.
QTEST_MAIN(TestLearningCommands)
#include "TestLearningCommands.moc"
