#pragma once

#include "core/Path.h"

// Whether a move was Pindle's own: sorting, undo and repair write an intent before they move a
// file and a journal row after, so one of the two names it. The one place that asks.
namespace OwnMoves {

// `source` to `target` is an intent not yet finished, or journaled within the last minute.
// Throws DatabaseError.
bool made_by_pindle(const Path &source, const Path &target);

}  // namespace OwnMoves
