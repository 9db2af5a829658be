/*
 * Tests RuleOrder, which reorders sorting rules by changing their priorities. Rules are tried by
 * ascending priority, with ties broken by ascending id, and a move up or down swaps a rule with
 * its neighbour in that order. RuleOrder::moved is checked in memory in two ways: on tabled cases,
 * and against a brute-force search showing it changes no more priorities than needed.
 * RuleOrder::move is checked on stored rules read back through SortingRule. Each test starts on an
 * empty database.
 */
#include "TestEnvironment.h"
#include "VerifyThrowsException.h"

#include "store/DatabaseError.h"
#include "store/RuleOrder.h"
#include "store/SortingRule.h"

#include <QtTest>
#include <limits>

namespace {

using Direction = RuleOrder::Direction;

// In the order the rules are tried.
QVector<SortingRule> in_order(QVector<SortingRule> rules)
{
    std::sort(rules.begin(), rules.end(), [](const SortingRule &a, const SortingRule &b) {
        // Ties are broken by the smaller id, so equal priorities still give one fixed order: for
        // {0, 0} it is id 1, then id 2.
        return a.priority < b.priority || (a.priority == b.priority && a.id < b.id);
    });
    return rules;
}

// Rules with the ids 1, 2, ... and these priorities, in the order they are tried.
QVector<SortingRule> rules_with(const QVector<int> &priorities)
{
    QVector<SortingRule> rules;
    for (const int priority : priorities) {
        SortingRule rule;
        // The size is taken before the append, so the first rule gets id 1.
        rule.id = rules.size() + 1;
        rule.priority = priority;
        rules.append(rule);
    }
    // The result is sorted, so an index in the test data is a place in the tried order, not an id
    // minus one.
    return in_order(rules);
}

QVector<qint64> ids_of(const QVector<SortingRule> &rules)
{
    QVector<qint64> ids;
    for (const SortingRule &rule : rules)
        ids.append(rule.id);
    return ids;
}

}  // namespace

// Needed so Direction can be a test data column and be read with QFETCH.
Q_DECLARE_METATYPE(Direction)

class TestRuleOrder : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    // Clearing before each test lets moveStored see only its own rules and makes sure id 42 does
    // not exist in moveOfAMissingRule.
    void init() { TestEnvironment::clear_database(); }

    // The priorities given are those of the rules with the ids 1, 2, ...; `index` is the place of
    // the moved rule in the order they are tried.
    void moved_data()
    {
        QTest::addColumn<QVector<int>>("priorities");
        QTest::addColumn<int>("index");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QVector<qint64>>("order");  // ids, after the move
        // The whole list is given, so rows where nothing moves repeat the input, as the last two
        // rows do.
        QTest::addColumn<QVector<int>>("changed");   // the new priorities of the ids 1, 2, ...; unchanged as given

        const int most = std::numeric_limits<int>::max();
        // Index 2 is id 3. Priority 1 ties it with id 1, which sorts first on its smaller id, so
        // the order becomes 1, 3, 2 with a single change.
        QTest::newRow("up past a higher priority: the moved rule's alone")
            << QVector<int>{1, 2, 3} << 2 << Direction::Up << QVector<qint64>{1, 3, 2} << QVector<int>{1, 2, 1};
        QTest::newRow("down past a lower priority: the moved rule's alone")
            << QVector<int>{1, 2, 3} << 0 << Direction::Down << QVector<qint64>{2, 1, 3} << QVector<int>{3, 2, 3};
        // Index 3 is id 4. At priority 0 it would still sort after ids 1 to 3 on its id, so id 3
        // is raised to 2 instead.
        QTest::newRow("up past the guide's last rule: the passed rule's alone")
            << QVector<int>{0, 0, 0, 1} << 3 << Direction::Up << QVector<qint64>{1, 2, 4, 3}
            << QVector<int>{0, 0, 2, 1};
        QTest::newRow("to the top of equal priorities")
            << QVector<int>{0, 0} << 1 << Direction::Up << QVector<qint64>{2, 1} << QVector<int>{0, -1};
        QTest::newRow("to the bottom of equal priorities")
            << QVector<int>{0, 0} << 0 << Direction::Down << QVector<qint64>{2, 1} << QVector<int>{1, 0};
        // Id 3 needs -1 to come before id 2, and id 1 must follow it to -1 to stay first. That is
        // two changes, where raising ids 2, 4 and 5 would take three.
        QTest::newRow("amid equal priorities: the shorter side moves too")
            << QVector<int>{0, 0, 0, 0, 0} << 2 << Direction::Up << QVector<qint64>{1, 3, 2, 4, 5}
            << QVector<int>{-1, 0, -1, 0, 0};
        // Index 3 is id 4. Raising it to 1 puts it after id 5, which nothing follows.
        QTest::newRow("amid equal priorities, down") << QVector<int>{0, 0, 0, 0, 0} << 3 << Direction::Down
                                                     << QVector<qint64>{1, 2, 3, 5, 4} << QVector<int>{0, 0, 0, 1, 0};
        // Id 1 cannot rise above the largest int, so id 2 is lowered to -1 instead.
        QTest::newRow("no priority beyond the largest: the other side")
            << QVector<int>{0, most} << 0 << Direction::Down << QVector<qint64>{2, 1} << QVector<int>{0, -1};
        // A move off either end returns no changes, so the priorities stay as given.
        QTest::newRow("the first goes no higher")
            << QVector<int>{0, 1} << 0 << Direction::Up << QVector<qint64>{1, 2} << QVector<int>{0, 1};
        QTest::newRow("the last goes no lower")
            << QVector<int>{0, 1} << 1 << Direction::Down << QVector<qint64>{1, 2} << QVector<int>{0, 1};
    }

    void moved()
    {
        QFETCH(QVector<int>, priorities);
        QFETCH(int, index);
        QFETCH(Direction, direction);
        QFETCH(QVector<qint64>, order);
        QFETCH(QVector<int>, changed);
        QVector<SortingRule> rules = rules_with(priorities);
        // Each returned rule carries its new priority. The check below rejects a returned rule
        // that keeps its old priority, since it would inflate the count that fewestChanges
        // compares.
        const QVector<SortingRule> changes = RuleOrder::moved(rules, index, direction);
        QVector<int> now = priorities;
        for (const SortingRule &rule : changes) {
            QVERIFY2(rule.priority != priorities[rule.id - 1], "a rule whose priority stays is no change");
            // Ids start at 1, so id - 1 indexes the priorities as given.
            now[rule.id - 1] = rule.priority;
        }
        QCOMPARE(now, changed);
        for (SortingRule &rule : rules)
            rule.priority = now[rule.id - 1];
        // The changed priorities are applied and the rules re-sorted, to check the order that
        // results.
        QCOMPARE(ids_of(in_order(rules)), order);
    }

    // Against every assignment of priorities near the given ones: no move of a rule among four,
    // with priorities 0 to 2, could change fewer.
    void fewestChanges()
    {
        const int count = 4;
        // The 81 = 3^4 codes are base-3 numbers whose digits, least significant first, are the
        // four priorities: code 5 gives {2, 1, 0, 0}.
        for (int code = 0; code < 81; ++code) {
            QVector<int> priorities;
            for (int i = 0, rest = code; i < count; ++i, rest /= 3)
                priorities << rest % 3;
            const QVector<SortingRule> rules = rules_with(priorities);
            for (int index = 0; index < count; ++index) {
                for (const Direction direction : {Direction::Up, Direction::Down}) {
                    // The neighbour in the tried order; moves past either end are skipped.
                    const int other = direction == Direction::Up ? index - 1 : index + 1;
                    if (other < 0 || other >= count)
                        continue;
                    QVector<qint64> wanted = ids_of(rules);
                    std::swap(wanted[index], wanted[other]);
                    const QVector<SortingRule> changes = RuleOrder::moved(rules, index, direction);
                    QVector<SortingRule> after = rules;
                    for (SortingRule &rule : after)
                        for (const SortingRule &change : changes)
                            if (change.id == rule.id)
                                rule.priority = change.priority;
                    // The changes must give exactly the swapped order before their count is
                    // judged.
                    QCOMPARE(ids_of(in_order(after)), wanted);
                    // Every assignment of the priorities -4 to 6.
                    int fewest = count;
                    // tried and rules share the tried order, so position i is the same rule in
                    // both.
                    QVector<SortingRule> tried = rules;
                    // The 11^4 = 14641 assignments each read as four base-11 digits minus 4,
                    // giving priorities -4 to 6. Only assignments that reach the wanted order
                    // count, and fewest starts at four, the most that can differ.
                    for (int assignment = 0; assignment < 11 * 11 * 11 * 11; ++assignment) {
                        int differing = 0;
                        for (int i = 0, rest = assignment; i < count; ++i, rest /= 11) {
                            tried[i].priority = rest % 11 - 4;
                            differing += tried[i].priority != rules[i].priority ? 1 : 0;
                        }
                        if (differing < fewest && ids_of(in_order(tried)) == wanted)
                            fewest = differing;
                    }
                    // The failure message names the code, whose digits are the priorities.
                    QVERIFY2(changes.size() == fewest,
                             qPrintable(QStringLiteral("priorities %1, index %2: %3 changes, %4 would do")
                                            .arg(QString::number(code))
                                            .arg(index)
                                            .arg(changes.size())
                                            .arg(fewest)));
                }
            }
        }
    }

    // Stored, the rules are read in the new order, the rules of the guide (priority 0) among them.
    void moveStored()
    {
        QVector<qint64> ids;
        // Three rules with priority 0, the guide's.
        for (int i = 0; i < 3; ++i)
            ids << SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), QStringLiteral("/d"), 0).id;
        // Priority 1 places this rule last, after the three guide rules.
        const qint64 invoice =
            SortingRule::create(QStringLiteral("invoice"), QStringLiteral("pdf"), QStringLiteral("/i"), 1).id;
        for (int step = 0; step < 3; ++step)
            QVERIFY(RuleOrder::move(invoice, Direction::Up));
        // Once it is first, a further move up reports false.
        QVERIFY(!RuleOrder::move(invoice, Direction::Up));
        QCOMPARE(ids_of(SortingRule::by_priority()), (QVector<qint64>{invoice, ids[0], ids[1], ids[2]}));
        QCOMPARE(ids_of(SortingRule::enabled_by_priority()).first(), invoice);
        // It ends just below the guide's 0, as in the "to the top of equal priorities" row.
        QCOMPARE(SortingRule::get_by_id(invoice).priority, -1);

        // One move down passes ids[0] only.
        QVERIFY(RuleOrder::move(invoice, Direction::Down));
        QCOMPARE(ids_of(SortingRule::by_priority()), (QVector<qint64>{ids[0], invoice, ids[1], ids[2]}));
    }

    void moveOfAMissingRule() { QVERIFY_THROWS_EXCEPTION(DoesNotExist, RuleOrder::move(42, Direction::Up)); }
};

QTEST_MAIN(TestRuleOrder)

#include "TestRuleOrder.moc"
