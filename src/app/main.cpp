/*
 * Runs start-up; a failure is reported and ends the program with status 1.
 */
#include "app/Startup.h"

int main(int argc, char **argv)
{
    QString failure;
    if (!Startup::initialize_process(&failure)) {
        Startup::report_start_failure(argc, argv, failure);
        return 1;
    }
    return Startup::run_application(argc, argv);
}
