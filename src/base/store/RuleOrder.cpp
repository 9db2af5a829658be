#include "store/RuleOrder.h"

#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/Transaction.h"

#include <limits>
#include <optional>

namespace {

// A rule's place in the order. Wider than a priority, so that a step past the largest or the
// smallest one can be told apart from a priority that fits.
struct Place
{
    qint64 priority;
    qint64 id;
};

bool comes_before(const Place &a, const Place &b)
{
    return a.priority < b.priority || (a.priority == b.priority && a.id < b.id);
}

bool fits_a_priority(qint64 priority)
{
    return priority >= std::numeric_limits<int>::min() && priority <= std::numeric_limits<int>::max();
}

// New priorities for the rules at `first` to `last` of `order` that put them in the order between
// the rules around them, which keep theirs; none when there is no room between those. Each is
// placed as close as it can come to the rule before it (`after_previous`), or to the one after.
std::optional<QVector<qint64>> fitted(const QVector<Place> &order, int first, int last, bool after_previous)
{
    QVector<qint64> priorities(last - first + 1);
    if (after_previous) {
        Place at = order[first - 1];
        for (int i = first; i <= last; ++i) {
            at = {order[i].id > at.id ? at.priority : at.priority + 1, order[i].id};
            priorities[i - first] = at.priority;
        }
        if (last + 1 < order.size() && !comes_before(at, order[last + 1]))
            return std::nullopt;
    } else {
        Place at = order[last + 1];
        for (int i = last; i >= first; --i) {
            at = {order[i].id < at.id ? at.priority : at.priority - 1, order[i].id};
            priorities[i - first] = at.priority;
        }
        if (first > 0 && !comes_before(order[first - 1], at))
            return std::nullopt;
    }
    for (const qint64 priority : priorities) {
        if (!fits_a_priority(priority))
            return std::nullopt;
    }
    return priorities;
}

}  // namespace

namespace RuleOrder {

// The others keep their order, and only the two rules that change places are out of it; so the
// fewest priorities to change are those of a run of neighbouring rules that takes in one of the
// two. The runs are tried by length, those with the moved rule first.
QVector<SortingRule> moved(const QVector<SortingRule> &ordered, int index, Direction direction)
{
    const int count = ordered.size();
    const int upper = direction == Direction::Up ? index - 1 : index;  // the pair's first place
    if (index < 0 || index >= count || upper < 0 || upper + 1 >= count)
        return {};
    QVector<Place> order;
    for (const SortingRule &rule : ordered)
        order.append({rule.priority, rule.id});
    std::swap(order[upper], order[upper + 1]);
    const int moving = direction == Direction::Up ? upper : upper + 1;
    const int passed = direction == Direction::Up ? upper + 1 : upper;

    for (int length = 1; length < count; ++length) {
        for (const int place : {moving, passed}) {
            for (int first = std::max(0, place - length + 1); first <= std::min(place, count - length); ++first) {
                const int last = first + length - 1;
                if (place == passed && first <= moving && moving <= last)
                    continue;  // tried with the moved rule
                // A run that reaches an end is placed from its other side; one that holds the
                // pair's first alone keeps close to the second, which it now comes before.
                const bool after_previous = first > 0 && (last + 1 == count || !(first <= upper && upper == last));
                const std::optional<QVector<qint64>> priorities = fitted(order, first, last, after_previous);
                if (!priorities)
                    continue;
                QVector<SortingRule> changed;
                for (int i = first; i <= last; ++i) {
                    const int at = i == upper ? upper + 1 : i == upper + 1 ? upper : i;
                    SortingRule rule = ordered[at];
                    if (rule.priority == priorities->at(i - first))
                        continue;
                    rule.priority = int(priorities->at(i - first));
                    changed.append(rule);
                }
                return changed;
            }
        }
    }
    return {};
}

bool move(qint64 id, Direction direction)
{
    Transaction transaction(Database::connection());
    const QVector<SortingRule> ordered = SortingRule::by_priority();
    int index = 0;
    while (index < ordered.size() && ordered[index].id != id)
        ++index;
    if (index == ordered.size())
        throw DoesNotExist(QStringLiteral("SortingRule with id %1 does not exist").arg(id));
    const QVector<SortingRule> changed = moved(ordered, index, direction);
    for (const SortingRule &rule : changed)
        rule.save();
    transaction.commit();
    return !changed.isEmpty();
}

}  // namespace RuleOrder
