#pragma once

#include <QString>

// The version of this build, and the order of dotted version numbers.
class ProgramVersion
{
public:
    // The project version this program was built as. A test, or a build standing for a later
    // version, sets another one before anything reads it.
    static QString running();
    static void set_running(const QString &version);

    // Whether `candidate` is a later version than `current`, compared part by part as numbers
    // (1.10 is later than 1.9; a missing part counts as 0, so 2.0 equals 2.0.0). A text that is not
    // dotted numbers is never later.
    static bool is_newer(const QString &candidate, const QString &current);
};
