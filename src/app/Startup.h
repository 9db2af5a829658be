#pragma once

#include <QString>

// The two phases of start-up, run one after the other on the main thread.
namespace Startup {

// Diagnostic log, fixed folders, default-path file, program database, plug-ins. Returns false
// with the failure, naming the folder or file and the reason, when a folder or the database
// cannot be made.
bool initialize_process(QString *failure);

// Writes a failed start-up to the diagnostic log and, where a display can show it, in a
// critical box that the user closes before the program ends.
void report_start_failure(int &argc, char **argv, const QString &text);

// The whole start-up, both phases in order, then the event loop; returns the exit status.
int run(int argc, char **argv);

}  // namespace Startup
