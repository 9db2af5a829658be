#pragma once

#include <QString>

class SorterPlugins;

// The two phases of start-up, run one after the other on the main thread.
namespace Startup {

// Diagnostic log, fixed folders, default-path file, program database, plug-ins, which it puts in
// `sorter_plugins` and announces on standard output. Returns false with the failure, naming the
// folder or file and the reason, when a folder or the database cannot be made; no plug-in ends it.
bool initialize_process(SorterPlugins *sorter_plugins, QString *failure);

// Writes a failed start-up to the diagnostic log and, where a display can show it, in a
// critical box that the user closes before the program ends.
void report_start_failure(int &argc, char **argv, const QString &text);

// The whole start-up, both phases in order, then the event loop; returns the exit status.
int run(int argc, char **argv);

}  // namespace Startup
