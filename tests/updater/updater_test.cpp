// Checks the updater against real files and processes: the Updater class with short waits, and
// the built updater program itself. Plain C++ without Qt, so that the same program checks the
// Windows form, cross-compiled with MinGW and run under Wine.
//   updater_test UPDATER RESTARTED_PROGRAM
#include "Updater.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
// The file name the installed and the new executable get in every Scene.
const char *const kExecutableName = "pindle.exe";
#else
constexpr bool kWindows = false;
const char *const kExecutableName = "pindle";
#endif

// Both paths are made absolute in main before any check runs; Scene copies restarted_program, and
// run_updater starts updater_program.
fs::path updater_program;
fs::path restarted_program;

// A missing file reads as an empty string, which wait_for_file and the outcome checks rely on.
std::string read(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write(const fs::path &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary) << content;
}

void set_environment(const char *name, const std::string &value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());  // an empty value removes it
#else
    // Matches _putenv_s, so on both platforms passing "" clears a variable, as the crash check
    // does with UPDATER_TEST_CRASH_ONCE.
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

void set_marker(const fs::path &marker)
{
    // Set in this process's environment, so any program the updater starts inherits it and records
    // its starts in this scene's file.
    set_environment("UPDATER_TEST_MARKER", marker.string());
}

// Waits until the file holds exactly the text.
bool wait_for_content(const fs::path &path, const std::string &content)
{
    // 300 tries 100 ms apart, so up to about 30 seconds before giving up.
    for (int i = 0; i < 300; ++i) {
        if (read(path) == content)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The restarted program writes its marker on its own time; nothing is measured against this.
bool wait_for_file(const fs::path &path)
{
    for (int i = 0; i < 200; ++i) {
        // 200 tries 100 ms apart, so about 20 seconds. The file must also be non-empty, because it
        // can exist before the restarted program has written its line.
        if (fs::exists(path) && !read(path).empty())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// A fresh folder with an installed executable (content "old") and a new one in an update folder
// (the restarted program's bytes), as the program leaves them before the hand-off.
struct Scene
{
    // The layout is base/name/program/pindle for the installed executable, with pindle.bak beside
    // it, and base/name/Updates/pindle together with Updater::kOutcomeName. Each check passes its
    // own name, so scenes never share files under one base.
    explicit Scene(const fs::path &base, const std::string &name)
        : folder(base / name)
        , installed(folder / "program" / kExecutableName)
        , fresh(folder / "Updates" / kExecutableName)
        , backup(folder / "program" / (std::string(kExecutableName) + ".bak"))
        , marker(folder / "started.txt")
        , outcome(folder / "Updates" / Updater::kOutcomeName)
    {
        fs::create_directories(installed.parent_path());
        fs::create_directories(fresh.parent_path());
        write(installed, "old");
        // The new executable is a real program, so a successful restart shows up as a line in the
        // marker file.
        fs::copy_file(restarted_program, fresh);
        set_marker(marker);
    }

    int run(Updater::Waits waits = quick())
    {
        // The streams are emptied first, so the checks read only this run's output.
        out.str({});
        err.str({});
        return Updater(installed, fresh, waits, out, err).run();
    }

    // The third value bounds how long a held executable is retried, as the held-file checks show:
    // released after 1.5 s it succeeds within 5000 ms, but held past 1000 ms the run fails.
    static Updater::Waits quick() { return {0ms, 0ms, 5000ms}; }

    fs::path folder, installed, fresh, backup, marker, outcome;
    std::ostringstream out, err;
};

// The exact standard output of a successful update, two lines.
const std::string kSucceeded = "Application restarted successfully.\nUpdate completed successfully.\n";

// Returns an empty string on success, otherwise the first failure found. The new executable must
// have been moved rather than copied (gone from Updates), started (marker written) and reported as
// "done\n" in the outcome file.
std::string expect_updated(Scene &scene, int status)
{
    if (status != EXIT_SUCCESS)
        return "exit status " + std::to_string(status) + ", errors: " + scene.err.str();
    if (scene.out.str() != kSucceeded)
        return "output: " + scene.out.str();
    if (read(scene.installed) != read(restarted_program))
        return "the installed path does not hold the new executable";
    if (fs::exists(scene.fresh))
        return "the new executable is still in the update folder";
    if (!wait_for_file(scene.marker))
        return "the new executable was not started";
    if (read(scene.outcome) != "done\n")
        return "outcome: " + read(scene.outcome);
    return {};
}

// Runs the built updater with the arguments; its standard output and error go to the files.
int run_updater(const std::vector<std::string> &arguments, const fs::path &out, const fs::path &err)
{
    std::string command;
#ifdef _WIN32
    // cmd /c removes the first and last quote of a command that starts with one, so the whole line
    // is wrapped in one more pair of quotes to keep the quoting around the program, the arguments
    // and the redirections intact.
    command = "\"\"" + updater_program.string() + "\"";
    for (const std::string &argument : arguments)
        command += " \"" + argument + "\"";
    command += " >\"" + out.string() + "\" 2>\"" + err.string() + "\"\"";
    return std::system(command.c_str());
#else
    command = "'" + updater_program.string() + "'";
    for (const std::string &argument : arguments)
        command += " '" + argument + "'";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // system() returns a wait status: WEXITSTATUS gives the program's exit code, and -1 stands for
    // a shell ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// A folder on another volume than the temporary folder: a memory file system.
fs::path other_volume()
{
    // Under Wine, Z: maps the host's root by default, so both forms name the host's /dev/shm;
    // where it does not exist, that check reports it as missing.
    return kWindows ? fs::path("Z:\\dev\\shm") : fs::path("/dev/shm");
}

#ifdef _WIN32
// Holds the file open without sharing it, as Windows does with a running program's executable.
class HeldFile
{
public:
    // A share mode of 0 refuses any other opening of the file while it is held, so the updater's
    // moves fail until release().
    explicit HeldFile(const fs::path &path)
        : handle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    { }
    ~HeldFile() { release(); }
    bool held() const { return handle != INVALID_HANDLE_VALUE; }
    // Can be called more than once: the handle is closed once, then marked invalid, so the
    // destructor's own call does nothing.
    void release()
    {
        if (held())
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle;
};
#endif

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: updater_test UPDATER RESTARTED_PROGRAM\n");
        return 2;
    }
    updater_program = fs::absolute(argv[1]);
    restarted_program = fs::absolute(argv[2]);
    std::mt19937_64 random(std::random_device{}());
    // A random folder name keeps runs that happen at the same time from sharing files.
    const fs::path base = fs::temp_directory_path() / ("pindle-updater-" + std::to_string(random()));
    fs::create_directories(base);

    int passed = 0;
    int failed = 0;
    // Each check returns an empty string to pass or a reason to fail. Exceptions, such as
    // filesystem errors, count as failures, so the remaining checks still run. Output is flushed
    // so each result is visible even if a later check hangs.
    auto check = [&](const char *name, const std::function<std::string()> &body) {
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception &e) {
            failure = std::string("exception: ") + e.what();
        }
        if (failure.empty()) {
            ++passed;
            std::printf("PASS %s\n", name);
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", name, failure.c_str());
        }
        std::fflush(stdout);
    };

    check("the new executable takes the installed one's place, which is kept as the backup", [&] {
        Scene scene(base, "normal");
        std::string failure = expect_updated(scene, scene.run());
        if (failure.empty() && read(scene.backup) != "old")
            failure = "the backup does not hold the old executable";
        return failure;
    });

    check("a backup from an earlier update is replaced", [&] {
        Scene scene(base, "earlier-backup");
        // An existing pindle.bak with other content must end up holding the replaced executable.
        write(scene.backup, "older");
        std::string failure = expect_updated(scene, scene.run());
        if (failure.empty() && read(scene.backup) != "old")
            failure = "the backup holds " + read(scene.backup);
        return failure;
    });

    check("without an installed executable its folder is made and no backup either", [&] {
        Scene scene(base, "not-installed");
        // Removes the whole program folder, so the updater has to create it before moving the new
        // executable in.
        fs::remove_all(scene.installed.parent_path());
        std::string failure = expect_updated(scene, scene.run());
        if (failure.empty() && fs::exists(scene.backup))
            failure = "a backup was made";
        return failure;
    });

    check("from another volume the new executable is copied with its times and then deleted", [&] {
        if (!fs::is_directory(other_volume()))
            return other_volume().string() + " is missing";
        Scene scene(base, "other-volume");
        const fs::path update_folder = other_volume() / ("pindle-updater-" + std::to_string(random()));
        fs::create_directories(update_folder);
        const fs::path fresh = update_folder / kExecutableName;
        // The scene's new executable is moved away, so the Updates folder beside the installed one
        // is left without it.
        fs::rename(scene.fresh, base / "moved-aside");
        fs::copy_file(base / "moved-aside", fresh);
        // 30 days earlier than the copy's own time, so a kept time is easy to tell from the time
        // of a fresh copy.
        const auto written = fs::last_write_time(fresh) - std::chrono::hours(24 * 30);
        fs::last_write_time(fresh, written);
        std::ostringstream out, err;
        const int status = Updater(scene.installed, fresh, Scene::quick(), out, err).run();
        std::string failure;
        if (status != EXIT_SUCCESS || out.str() != kSucceeded)
            failure = "status " + std::to_string(status) + ", output: " + out.str() + err.str();
        else if (fs::exists(fresh))
            failure = "the new executable was not deleted from the update folder";
        else if (fs::last_write_time(scene.installed) != written)
            failure = "the modification time was not kept";
        else if (!wait_for_file(scene.marker))
            failure = "the copied executable was not started";
        // Removed here on every path, because the final cleanup only removes base, which lies on
        // the other volume.
        fs::remove_all(update_folder);
        return failure;
    });

    check("a new executable that cannot be started is taken out again, and the old one put back", [&] {
        Scene scene(base, "not-startable");
        fs::remove(scene.fresh);
        // Written as plain data without an executable bit, so starting it fails.
        write(scene.fresh, "not a program");  // and not executable
        const int status = scene.run();
        if (status == EXIT_SUCCESS)
            return std::string("the run succeeded");
        const std::string prefix = "Failed to restart the application: ";
        const std::string out = scene.out.str();
        // The output must be the prefix followed by at least one character of reason, on a single
        // line: the only newline is the last character.
        if (out.rfind(prefix, 0) != 0 || out.size() <= prefix.size() + 1 || out.find('\n') != out.size() - 1)
            return "output: " + out;
        if (read(scene.installed) != "old" || fs::exists(scene.backup))
            return std::string("the old executable was not put back");
        const std::string told = "failed\nThe new version could not be started: ";
        const std::string outcome = read(scene.outcome);
        // The outcome must begin with "failed" and the start error, and must also say that the old
        // version was put back.
        if (outcome.rfind(told, 0) != 0 || outcome.find("The previous version was put back.\n") == std::string::npos)
            return "outcome: " + outcome;
        return std::string();
    });

    check("a new executable that crashes at its start is taken out, and the old one put back and started", [&] {
        Scene scene(base, "crash");
        // The restarted program's bytes with text appended still run but differ from the new
        // executable, so the content check can tell which one is installed.
        const std::string old_version = read(restarted_program) + "old version";  // still runs
        write(scene.installed, old_version);
        fs::permissions(scene.installed, fs::perms::owner_all, fs::perm_options::add);
        // With this set, the new executable's first start writes "crashed" and then crashes. The
        // old one, put back and started, appends "started", which gives "crashed\nstarted\n".
        set_environment("UPDATER_TEST_CRASH_ONCE", "1");
        const int status = scene.run({0ms, 0ms, 5000ms, 10000ms});
        // Cleared at once, so starts in later checks do not crash.
        set_environment("UPDATER_TEST_CRASH_ONCE", "");
        if (status == EXIT_SUCCESS)
            return "the run succeeded: " + scene.out.str();
        // The start itself succeeded, so only the first line is printed before the crash is found.
        if (scene.out.str() != "Application restarted successfully.\n")
            return "output: " + scene.out.str();
        if (read(scene.installed) != old_version || fs::exists(scene.backup))
            return std::string("the old executable was not put back");
        if (!wait_for_content(scene.marker, "crashed\nstarted\n"))
            return "the old executable was not started again: " + read(scene.marker);
        // The codes are the ones restarted_program ends with: EXCEPTION_ACCESS_VIOLATION on
        // Windows, SIGSEGV on Linux.
        const std::string told = kWindows ? "failed\nThe new version ended with exception 0xC0000005 at its start."
                                          : "failed\nThe new version ended with signal 11 (Segmentation fault) at its "
                                            "start.";
        if (read(scene.outcome) != told + " The previous version was put back.\n")
            return "outcome: " + read(scene.outcome);
        return std::string();
    });

    check("an installed executable that cannot be moved aside stays, is started again and says why", [&] {
        Scene scene(base, "backup-blocked");
        fs::remove(scene.installed);
        // The installed executable must be a real program here, because the check expects it to be
        // started again.
        fs::copy_file(restarted_program, scene.installed);
        // A non-empty folder under the backup name, so moving the installed executable aside
        // fails.
        fs::create_directories(scene.backup / "in the way");  // a folder under the backup name
        const int status = scene.run();
        if (status == EXIT_SUCCESS)
            return std::string("the run succeeded");
        if (read(scene.installed) != read(restarted_program) || !fs::exists(scene.fresh))
            return std::string("files were moved");
        if (!wait_for_file(scene.marker))
            return std::string("the old executable was not started again");
        const std::string outcome = read(scene.outcome);
        if (outcome.rfind("failed\nCannot move " + scene.installed.u8string() + " to " + scene.backup.u8string(), 0)
            != 0)
            return "outcome: " + outcome;
        return std::string();
    });

    check("when the new executable can't be moved in, the old one goes back into place", [&] {
        Scene scene(base, "rollback");
        // Without the new executable, the step after moving the installed one aside fails, so the
        // old one must be moved back out of pindle.bak.
        fs::remove(scene.fresh);
        const int status = scene.run();
        if (status == EXIT_SUCCESS)
            return std::string("the run succeeded");
        if (read(scene.installed) != "old")
            return std::string("the installed executable was not restored");
        if (fs::exists(scene.backup))
            return std::string("the backup name is still taken");
        // The failure goes only to the error stream, and it must name the missing path.
        if (!scene.out.str().empty() || scene.err.str().find(scene.fresh.u8string()) == std::string::npos)
            return "output: " + scene.out.str() + ", errors: " + scene.err.str();
        if (read(scene.outcome).rfind("failed\nCannot move " + scene.fresh.u8string(), 0) != 0)
            return "outcome: " + read(scene.outcome);
        return std::string();
    });

#ifdef _WIN32
    check("an executable still held by the ending program is moved once it is released", [&] {
        Scene scene(base, "held-then-released");
        HeldFile held(scene.installed);
        if (!held.held())
            return std::string("the file could not be held");
        // Releases the file after 1.5 s, well inside the 5000 ms retry time of quick().
        std::thread releaser([&held] {
            std::this_thread::sleep_for(1500ms);
            held.release();
        });
        const int status = scene.run();
        releaser.join();
        return expect_updated(scene, status);
    });

    check("an executable held past the retry time is left in place and the run fails", [&] {
        Scene scene(base, "held-too-long");
        HeldFile held(scene.installed);
        // Held for the whole run with only 1000 ms of retries, so every attempt fails and nothing
        // may be moved.
        const int status = scene.run({0ms, 0ms, 1000ms});
        held.release();
        if (status == EXIT_SUCCESS)
            return std::string("the run succeeded");
        if (read(scene.installed) != "old" || !fs::exists(scene.fresh) || fs::exists(scene.backup))
            return std::string("files were moved");
        return scene.err.str().empty() ? std::string("no error reported") : std::string();
    });
#else
    std::printf("    (a file in use never stops a rename on Linux: the retries are checked under Wine)\n");
#endif

    check("the updater program with fewer than two arguments fails and touches nothing", [&] {
        Scene scene(base, "one-argument");
        // Only the installed path is passed. The scene's files must be exactly as Scene left them.
        const int status = run_updater({scene.installed.string()}, base / "one.out", base / "one.err");
        if (status == EXIT_SUCCESS)
            return std::string("exit status 0");
        if (read(base / "one.err").empty())
            return std::string("no error report");
        if (read(scene.installed) != "old" || fs::exists(scene.backup) || !fs::exists(scene.fresh))
            return std::string("files were touched");
        return std::string();
    });

    check("the updater program waits, updates, restarts and reports on standard output", [&] {
        Scene scene(base, "program");
        const int status =
            run_updater({scene.installed.string(), scene.fresh.string()}, base / "program.out", base / "program.err");
        if (status != EXIT_SUCCESS)
            return "exit status " + std::to_string(status) + ": " + read(base / "program.err");
        std::string out = read(base / "program.out");
        if (kWindows) {
            // Standard output written in text mode under Windows ends lines with "\r\n", so the
            // carriage returns are dropped before comparing with kSucceeded.
            for (auto at = out.find('\r'); at != std::string::npos; at = out.find('\r'))
                out.erase(at, 1);
        }
        if (out != kSucceeded)
            return "output: " + out;
        if (read(scene.installed) != read(restarted_program) || read(scene.backup) != "old")
            return std::string("the executables were not swapped");
        return wait_for_file(scene.marker) ? std::string() : std::string("the new executable was not started");
    });

    std::error_code ignored;
    // The error_code form keeps a failed cleanup from throwing after all the results are printed.
    fs::remove_all(base, ignored);
    std::printf("%d passed, %d failed\n", passed, failed);
    // Exits with 1 if any check failed, so a test runner sees the failure.
    return failed == 0 ? 0 : 1;
}
