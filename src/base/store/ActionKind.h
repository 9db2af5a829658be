#pragma once

// What a rule does with a file, as the journal, the intents and the outcomes store it.
enum class ActionKind {
    Move = 0,
};
