#pragma once

#include "sorting/SortSettings.h"

#include <QtGlobal>
#include <array>
#include <functional>

// How one run of sorting goes, handed to its event handler when it is made.
struct SortRunOptions
{
    SortSettings settings = SortSettings::from_config();
    // Asked between two files of a drain, and when the records of finished actions can't be
    // written: false ends the drain, and gives up waiting to write them.
    std::function<bool()> run_continues = [] { return true; };
    // Asked between two files of a sort pass: false ends it there (the program is quitting).
    std::function<bool()> pass_continues = [] { return true; };
    // When a watched file whose move failed in a way that may pass is tried again: after the
    // first failure, the second, and every later one.
    std::array<qint64, 3> retry_delays_ms{30000, 60000, 300000};
    // The run's id in the journal; 0: a new run, with an id of its own.
    qint64 run_id = 0;
};
