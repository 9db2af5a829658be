// Stands for a version of the program in the updater's tests: records that it was started, in the
// file that UPDATER_TEST_MARKER names. With UPDATER_TEST_CRASH_ONCE set, the first start writes
// "crashed" and ends by a crash at once; a later start (the old version put back) is recorded.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

int main()
{
    const char *marker = std::getenv("UPDATER_TEST_MARKER");
    if (!marker)
        return EXIT_FAILURE;
    if (std::getenv("UPDATER_TEST_CRASH_ONCE") && !std::filesystem::exists(marker)) {
        std::ofstream(marker, std::ios::binary) << "crashed\n";
#ifdef _WIN32
        // The status an access violation ends a program with, without a debugger waking up.
        TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
#else
        const rlimit no_core{0, 0};  // a crash on purpose leaves no core file
        setrlimit(RLIMIT_CORE, &no_core);
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
#endif
    }
    std::ofstream(marker, std::ios::binary | std::ios::app) << "started\n";
    return EXIT_SUCCESS;
}
