// The owner of the unit tests' precompiled header: it compiles nothing of its own.
