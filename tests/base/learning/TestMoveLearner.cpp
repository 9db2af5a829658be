/*
 * Drives MoveLearner end to end. Files are written into a watch folder and the learner is started
 * on it. Real mv processes then move the files into Documents/Invoices, and the test checks the
 * patterns stored through LearnedPattern, the offered and learned signals, and the diagnostic log.
 * Each test waits for a final sentinel move to be counted before it checks anything, so it need
 * not guess how long the watcher takes. Before every test, init empties the database and rebuilds
 * the home folders, so counts start from zero.
 */
#include "TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "learning/LearnedPattern.h"
#include "learning/MoveLearner.h"
#include "sorting/EventHandler.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The learner with the real watcher, the real program database and a stand-in user: `mv`, which
// renames on one file system and copies and deletes across two (the watch folder then lies on
// /dev/shm).
class TestMoveLearner : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // The folder the learner watches. init sets it to Desktop; offers() points it into /dev/shm
    // for the cross-file-system row, and the next init sets it back.
    QString watch;
    // Every move by hand goes to this folder. It lies below Documents, which the learner learns
    // from.
    QString invoices;

    QString in_watch(const QString &name) const { return watch + QLatin1Char('/') + name; }

    // The files lie in the watch folder before the learner starts, as they lie on a desktop; then
    // the user moves them.
    void start_with(MoveLearner &learner, const QStringList &names)
    {
        // The sentinel file is written along with the others, so it already lies in the watch
        // folder when sentinel() moves it. Each file's content is its own name.
        for (const QString &name : names + QStringList{QStringLiteral("sentinel.marker")})
            TestEnvironment::write_file(in_watch(name), name.toUtf8());
        // Because the learner starts after the files exist, it must count moves of files it found
        // in place, not only of new arrivals.
        QVERIFY(learner.start({watch}));
    }

    void move_by_hand(const QStringList &names)
    {
        // Each mv must exit with status 0; otherwise a failed move would leave a count short with
        // no clear cause.
        for (const QString &name : names)
            QCOMPARE(QProcess::execute(QStringLiteral("mv"), {in_watch(name), invoices + QLatin1Char('/') + name}), 0);
    }

    // Splits a list on '|', so "a.pdf|b.pdf" gives two names.
    static QStringList names_of(const char *names) { return QString::fromUtf8(names).split(QLatin1Char('|')); }

    // Looks through every stored pattern for one of this kind and text; a pattern that was never
    // stored counts as 0.
    static int count_of(LearnedPattern::Kind kind, const QString &pattern)
    {
        for (const LearnedPattern &learned : LearnedPattern::all()) {
            if (learned.kind == kind && learned.pattern == pattern)
                return learned.count;
        }
        return 0;
    }

    // A move of its own kind, counted after everything done before it: what was not counted by
    // then never will be.
    void sentinel(QSignalSpy &learned)
    {
        const int before = learned.count();
        move_by_hand({QStringLiteral("sentinel.marker")});
        // Waits up to 20 s for both a new learned signal and a marker count of exactly one, so the
        // sentinel's own move is the one that was counted.
        QTRY_VERIFY_WITH_TIMEOUT(learned.count() > before
                                     && count_of(LearnedPattern::Kind::Extension, QStringLiteral("marker")) == 1,
                                 20000);
    }

private slots:
    void init()
    {
        TestEnvironment::clear_database();
        LearnedPattern::create_table();
        // Every stored pattern is removed as well, so count_of starts from 0 in every test.
        for (const LearnedPattern &learned : LearnedPattern::all())
            LearnedPattern::remove(learned.id);
        // The trees are removed before they are made again, so files left by an earlier test
        // cannot be counted or get in the way of a move.
        TestEnvironment::remove_tree(environment.home() + QStringLiteral("/Documents"));
        TestEnvironment::remove_tree(environment.home() + QStringLiteral("/Desktop"));
        watch = environment.make_folder(QStringLiteral("Desktop"));
        invoices = environment.make_folder(QStringLiteral("Documents/Invoices"));
    }

    void learning_folders_are_the_users_and_the_rules_and_theirs()
    {
        const QString rule_destination = environment.make_folder(QStringLiteral("Sorted/Photos"));
        // Two levels are made below the rule's destination: the first is expected to be learned
        // from and the second not.
        environment.make_folder(QStringLiteral("Sorted/Photos/2024"));
        environment.make_folder(QStringLiteral("Sorted/Photos/2024/deep"));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("jpg"), rule_destination);
        MoveLearner learner;
        QVERIFY(learner.start({watch}));
        const QStringList folders = learner.learning_folders();
        // On failure, the message lists the folders the learner did take.
        QVERIFY2(folders.contains(environment.home() + QStringLiteral("/Documents")),
                 qPrintable(folders.join(QLatin1Char(' '))));
        QVERIFY(folders.contains(invoices));
        QVERIFY(folders.contains(rule_destination));
        QVERIFY(folders.contains(rule_destination + QStringLiteral("/2024")));
        QVERIFY(!folders.contains(rule_destination + QStringLiteral("/2024/deep")));
        // The watch folder is a source and never a learning folder.
        QVERIFY(!folders.contains(watch));
    }

    void offers_data()
    {
        QTest::addColumn<bool>("across_file_systems");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("offered");  // the question, or empty for none
        const QString three_pdf =
            QStringLiteral("You moved 3 PDF files to Documents/Invoices. Sort such files there from now on?");
        // The third alike move brings the offer. c.PDF counts with the others, so the extension is
        // matched without regard to case.
        QTest::newRow("three alike") << false << names_of("a.pdf|b.pdf|c.PDF") << three_pdf;
        QTest::newRow("two alike") << false << names_of("a.pdf|b.pdf") << QString();
        QTest::newRow("three unlike") << false << names_of("a.pdf|b.txt|c.jpg") << QString();
        // A fourth alike move makes no second offer, and the question still names 3 files.
        QTest::newRow("four alike, one offer") << false << names_of("a.pdf|b.pdf|c.pdf|d.pdf") << three_pdf;
        // Three different extensions share the word "invoice" in three letter cases with other
        // characters around it, so the offer names the word instead of a file type.
        QTest::newRow("three with a word of their names")
            << false << names_of("Invoice-March.pdf|invoice_april.docx|2024 INVOICE.xlsx")
            << QStringLiteral("You moved 3 files named with \"invoice\" to Documents/Invoices. Sort such files there "
                              "from now on?");
        // Here mv copies and deletes, because the watch folder lies on /dev/shm, so the learner
        // must pair the deletion with the arrival.
        QTest::newRow("three alike across file systems") << true << names_of("a.pdf|b.pdf|c.pdf") << three_pdf;
    }

    void offers()
    {
        QFETCH(bool, across_file_systems);
        QFETCH(QStringList, names);
        QFETCH(QString, offered);
        // Made in every row so that it outlives the learner, but used as the watch folder only
        // when the row asks; it is removed with its contents when the test ends.
        QTemporaryDir memory(QStringLiteral("/dev/shm/pindle-test-XXXXXX"));
        if (across_file_systems) {
            QVERIFY(memory.isValid());
            watch = memory.path();
        }
        MoveLearner learner;
        QSignalSpy offers(&learner, &MoveLearner::offered);
        QSignalSpy learned(&learner, &MoveLearner::learned);
        QStringList lines;
        // Collects every message that is not an error, so the test can check what was counted and
        // offered.
        DiagnosticLog::set_observer([&lines](DiagnosticLog::Level level, const QString &message) {
            if (level != DiagnosticLog::Level::Error)
                lines << message;
        });
        start_with(learner, names);
        move_by_hand(names);
        sentinel(learned);
        // The observer is cleared before lines goes out of scope, because the callback holds a
        // reference to it.
        DiagnosticLog::set_observer({});
        // When offered is empty no offer may come at all; otherwise exactly one must come.
        QCOMPARE(offers.count(), offered.isEmpty() ? 0 : 1);
        for (const QString &name : names)
            QVERIFY2(lines.contains(QStringLiteral("Counted a move by hand: %1 to %2")
                                        .arg(in_watch(name), invoices + QLatin1Char('/') + name)),
                     qPrintable(name));
        if (offered.isEmpty())
            return;
        // Takes the first argument of the first offered signal and reads it from its QVariant as a
        // LearnedOffer.
        const auto offer = offers.first().first().value<LearnedOffer>();
        QCOMPARE(offer.question(), offered);
        QCOMPARE(offer.destination, invoices);
        // Only an extension offer is checked for its log line, so the row with the word skips this
        // check.
        if (offer.kind == LearnedPattern::Kind::Extension)
            QVERIFY(lines.contains(
                QStringLiteral("Offering a rule: 3 files with extension pdf moved to %1.").arg(invoices)));
    }

    void a_declined_offer_is_not_made_again()
    {
        MoveLearner learner;
        QSignalSpy offers(&learner, &MoveLearner::offered);
        QSignalSpy learned(&learner, &MoveLearner::learned);
        // Six files lie ready, so three more moves can follow the declined offer.
        start_with(learner, names_of("a.pdf|b.pdf|c.pdf|d.pdf|e.pdf|f.pdf"));
        move_by_hand(names_of("a.pdf|b.pdf|c.pdf"));
        // The offer comes from the first three moves, and the test waits for it before declining
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(offers.count(), 1, 20000);
        LearnedPattern::set_state(offers.first().first().value<LearnedOffer>().pattern_id,
                                  LearnedPattern::State::Declined);
        move_by_hand(names_of("d.pdf|e.pdf|f.pdf"));
        sentinel(learned);
        QCOMPARE(offers.count(), 1);
        // All six moves are still counted after the decline; only the offer stays away.
        QCOMPARE(count_of(LearnedPattern::Kind::Extension, QStringLiteral("pdf")), 6);
    }

    void pindles_own_moves_never_count()
    {
        MoveLearner learner;
        QSignalSpy offers(&learner, &MoveLearner::offered);
        QSignalSpy learned(&learner, &MoveLearner::learned);
        start_with(learner, {});
        // The rule is created after the learner starts and before the files appear.
        const SortingRule rule = SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), invoices);
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
            TestEnvironment::write_file(in_watch(QString::fromLatin1(name)));
        // EventHandler sorts the four files from the watch folder into invoices by the rule.
        EventHandler handler(watch, {});
        handler.process_existing_files();
        // d.pdf in the destination shows that the handler has moved the files.
        QVERIFY(QFileInfo::exists(invoices + QStringLiteral("/d.pdf")));
        rule.delete_instance();  // so that only the exclusion can keep them from counting
        sentinel(learned);
        QCOMPARE(count_of(LearnedPattern::Kind::Extension, QStringLiteral("pdf")), 0);
        QCOMPARE(offers.count(), 0);
    }

    void an_existing_rule_suppresses_the_offer()
    {
        // The keyword "^inv" with file type "all" covers the inv- files that are then moved.
        SortingRule::create(QStringLiteral("^inv"), QStringLiteral("all"), invoices);
        MoveLearner learner;
        QSignalSpy offers(&learner, &MoveLearner::offered);
        QSignalSpy learned(&learner, &MoveLearner::learned);
        start_with(learner, names_of("inv-1.pdf|inv-2.pdf|inv-3.pdf"));
        move_by_hand(names_of("inv-1.pdf|inv-2.pdf|inv-3.pdf"));
        sentinel(learned);
        // The moves are still counted, even though no offer is made.
        QCOMPARE(count_of(LearnedPattern::Kind::Extension, QStringLiteral("pdf")), 3);
        QCOMPARE(offers.count(), 0);
    }

    void a_stopped_learner_counts_nothing()
    {
        MoveLearner learner;
        QSignalSpy learned(&learner, &MoveLearner::learned);
        start_with(learner, names_of("a.pdf|b.pdf|c.pdf"));
        // The moves happen while the learner is stopped. Restarting before the sentinel gives the
        // learner a running watcher to count the sentinel with.
        learner.stop();
        move_by_hand(names_of("a.pdf|b.pdf|c.pdf"));
        QVERIFY(learner.start({watch}));
        sentinel(learned);
        // After the restart the three files no longer lie in the watch folder, so their earlier
        // moves are never counted.
        QCOMPARE(count_of(LearnedPattern::Kind::Extension, QStringLiteral("pdf")), 0);
    }
};

// Runs the tests without a GUI; the .moc include supplies the meta-object code for this file's
// Q_OBJECT class.
QTEST_GUILESS_MAIN(TestMoveLearner)
#include "TestMoveLearner.moc"
