/*
 * Runs RuleMatcher::match over four rules and several file names, and compares the resulting
 * MatchTrace, flattened by shown() into one line, with the expected text. The rows show how the
 * matcher walks the rules. Rules are tried in order, and a failed type test ends a rule before its
 * keyword is tried. The walk stops at the first rule whose tests all pass.
 */
#include "sorting/RuleMatcher.h"

#include <QtTest>

// The decision's trace: for each rule tried, in priority order, each test it made and its result,
// and the rule that decided or why none did.
class TestRuleMatcher : public QObject
{
    Q_OBJECT

    static QVector<SortRule> rules()
    {
        // Rule 2's keyword "(" gives an error for every name, and rule 3's "*" passes for every
        // pdf name. Type and keyword tests ignore case, as "Invoice-2024.PDF" and "IMG_0001.jpg"
        // show.
        return {SortRule{1, QStringLiteral("invoice"), QStringLiteral("pdf"), QStringLiteral("/s/Invoices"), true, 1},
                SortRule{2, QStringLiteral("("), QStringLiteral("all"), QStringLiteral("/s/Broken"), true, 2},
                SortRule{3, QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("/s/PDF"), true, 3},
                SortRule{4, QStringLiteral("^img_"), QStringLiteral("all"), QStringLiteral("/s/Camera"), true, 4}};
    }

    // "1: type+ key- | 3: type+ key+ => 3": each rule's id and its tests (key! for a keyword that
    // could not be compiled or searched), then the deciding rule's id or why none decided.
    static QString shown(const MatchTrace &trace)
    {
        QStringList tried;
        for (const MatchTrace::Tried &rule : trace.tried) {
            QStringList tests;
            for (const MatchTrace::Test &test : rule.tests) {
                // A test with an error prints "!" whatever its passed flag holds.
                const bool keyword = test.kind == MatchTrace::Test::Kind::Keyword;
                tests << (keyword ? QStringLiteral("key") : QStringLiteral("type"))
                        + (!test.error.isEmpty() ? QStringLiteral("!")
                               : test.passed     ? QStringLiteral("+")
                                                 : QStringLiteral("-"));
            }
            tried << QStringLiteral("%1: %2").arg(rule.rule.id).arg(tests.join(QLatin1Char(' ')));
        }
        QString decided;
        // deciding_rule() is only dereferenced when no_rule is None, the one case where a rule
        // decided.
        switch (trace.no_rule) {
        case MatchTrace::NoRule::None: decided = QString::number(trace.deciding_rule()->id); break;
        case MatchTrace::NoRule::NoRules: decided = QStringLiteral("no rules"); break;
        case MatchTrace::NoRule::NoneMatched: decided = QStringLiteral("none matched"); break;
        }
        return tried.join(QStringLiteral(" | ")) + QStringLiteral(" => ") + decided;
    }

private slots:
    void trace_data()
    {
        QTest::addColumn<bool>("with_rules");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("trace");
        QTest::newRow("the first rule") << true << "Invoice-2024.PDF"
                                        << "1: type+ key+ => 1";
        // Rule 2 records only its keyword test and no type test, even though its type is "all".
        QTest::newRow("keyword fails, broken rule, any name") << true << "report.pdf"
                                                              << "1: type+ key- | 2: key! | 3: type+ key+ => 3";
        QTest::newRow("types fail, the last rule") << true << "IMG_0001.jpg"
                                                   << "1: type- | 2: key! | 3: type- | 4: type+ key+ => 4";
        QTest::newRow("none matched") << true << "notes.txt"
                                      << "1: type- | 2: key! | 3: type- | 4: type+ key- => none matched";
        // With no extension, only the "all" rule passes its type test, and its keyword then fails.
        QTest::newRow("no extension") << true << "README"
                                      << "1: type- | 2: key! | 3: type- | 4: type+ key- => none matched";
        // With no rules tried, the joined list is empty, so the text starts with " => ".
        QTest::newRow("no rules") << false << "report.pdf"
                                  << " => no rules";
    }

    void trace()
    {
        QFETCH(bool, with_rules);
        QFETCH(QString, name);
        QFETCH(QString, trace);
        RuleMatcher matcher;
        const FileFacts facts = FileFacts::of(Path::from_text(QStringLiteral("/w/") + name), 10, 0, 0);
        // An empty rule list gives NoRule::NoRules, while rules that all fail give NoneMatched.
        const MatchTrace made = matcher.match(with_rules ? rules() : QVector<SortRule>(), facts);
        QCOMPARE(shown(made), trace);
    }

    // The broken keyword's test says why, in the engine's words.
    void keywordErrorIsKept()
    {
        RuleMatcher matcher;
        const MatchTrace made =
            matcher.match(rules(), FileFacts::of(Path::from_text(QStringLiteral("/w/a.txt")), 1, 0, 0));
        // a.txt fails rule 1's type test and reaches rule 2, whose one test is its keyword and
        // carries the error. Rule 1's failed type test has no error.
        QCOMPARE(made.tried.at(1).tests.size(), 1);
        QVERIFY(!made.tried.at(1).tests.first().error.isEmpty());
        QVERIFY(made.tried.at(0).tests.first().error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRuleMatcher)
#include "TestRuleMatcher.moc"
