/*
 * Gives each known action kind its one shared object, else null.
 */
#include "sorting/Action.h"

#include "sorting/MoveAction.h"

const Action *Action::of(ActionKind kind)
{
    static const MoveAction move;
    switch (kind) {
    case ActionKind::Move: return &move;
    }
    return nullptr;
}
