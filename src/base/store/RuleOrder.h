#pragma once

#include "store/SortingRule.h"

#include <QVector>

// The order in which the rules are tried: priority ascending, equal priorities by id, as
// SortingRule::by_priority() reads them. Moving a rule one place in it changes as few priorities
// as that needs; a priority may then lie outside the editor's list.
namespace RuleOrder {

enum class Direction { Up, Down };

// `ordered` in the order above. The rules whose priority changes when the rule at `index` changes
// places with its neighbour in `direction`, with their new priorities; none when it has no
// neighbour there.
QVector<SortingRule> moved(const QVector<SortingRule> &ordered, int index, Direction direction);

// Moves the stored rule with this id one place, in one transaction; returns whether it moved.
// Throws DoesNotExist when there is no such rule, DatabaseError when the store fails.
bool move(qint64 id, Direction direction);

}  // namespace RuleOrder
