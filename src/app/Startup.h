#pragma once

// The two phases of start-up, run one after the other on the main thread.
namespace Startup {

// Diagnostic log, fixed folders, default-path file, program database, plug-ins. Returns false
// after writing the failure to standard error when a folder or the database cannot be made.
bool initialize_process();

// GUI application object, suite services, main window, event loop; returns the exit status.
int run_application(int argc, char **argv);

}  // namespace Startup
