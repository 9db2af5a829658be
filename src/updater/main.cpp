// The updater: replaces the installed executable with the new one and starts it.
//   updater INSTALLED_EXECUTABLE NEW_EXECUTABLE
#include "Updater.h"
#include "UpdaterPlatform.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char **argv)
{
    const auto arguments = UpdaterPlatform::arguments(argc, argv);
    if (arguments.size() < 2) {
        std::cerr << "Usage: updater INSTALLED_EXECUTABLE NEW_EXECUTABLE" << std::endl;
        return EXIT_FAILURE;
    }
    return Updater(arguments[0], arguments[1], Updater::Waits(), std::cout, std::cerr).run();
}
