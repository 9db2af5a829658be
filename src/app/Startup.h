#pragma once

#include "core/Result.h"

#include <QString>

class SingleInstance;
class SorterPlugins;

// The two phases of start-up, run one after the other on the main thread.
namespace Startup {

enum class Initialised { Ready, AlreadyRunning };

// Diagnostic log, fixed folders, the one-instance lock, default-path file, program database and
// the repair of moves that a crash cut off,
// plug-ins, which it puts in `sorter_plugins` and announces on standard output. A failure names
// the folder or file and the reason; no plug-in makes it fail. AlreadyRunning when another
// instance holds the lock, before any database or plug-in is touched. When a plug-in ended the
// program last time, no plug-in is loaded and *plugin_warning says which one did, for the box
// that the application sequence shows.
Result<Initialised> initialize_process(SingleInstance &instance, SorterPlugins *sorter_plugins,
                                       QString *plugin_warning);

// Writes a failed start-up to the diagnostic log and, where a display can show it, in a
// critical box that the user closes before the program ends.
void report_start_failure(int &argc, char **argv, const QString &text);

// The whole start-up, both phases in order, then the event loop; returns the exit status.
int run(int argc, char **argv);

}  // namespace Startup
