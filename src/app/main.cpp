#include "app/Startup.h"

int main(int argc, char **argv)
{
    if (!Startup::initialize_process())
        return 1;
    return Startup::run_application(argc, argv);
}
