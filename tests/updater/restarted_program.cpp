// Stands for the new version in the updater's tests: records that it was started, in the file
// that UPDATER_TEST_MARKER names.
#include <cstdlib>
#include <fstream>

int main()
{
    const char *marker = std::getenv("UPDATER_TEST_MARKER");
    if (!marker)
        return EXIT_FAILURE;
    std::ofstream(marker) << "started\n";
    return EXIT_SUCCESS;
}
