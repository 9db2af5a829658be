#include "Updater.h"

#include "UpdaterPlatform.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
// How often a move of a file that is still held is tried again.
constexpr std::chrono::milliseconds kRetryPause{500};
}  // namespace

Updater::Updater(fs::path installed, fs::path fresh, Waits waits, std::ostream &out, std::ostream &err)
    : installed(std::move(installed))
    , fresh(std::move(fresh))
    , backup(fs::path(this->installed).concat(".bak"))
    , outcome(this->fresh.parent_path() / kOutcomeName)
    , waits(waits)
    , out(out)
    , err(err)
{ }

int Updater::run()
{
    // A fixed wait: the program ends on its own once it has started us.
    std::this_thread::sleep_for(waits.program_end);

    std::string reason;
    if (fs::exists(fs::symlink_status(installed))) {
        if (!move(installed, backup, reason))
            return roll_back(reason);
        backed_up = true;
    } else {
        std::error_code error;
        fs::create_directories(installed.parent_path(), error);
        if (error)
            return fail("Cannot create the folder " + installed.parent_path().u8string() + ": " + error.message());
    }

    if (!move(fresh, installed, reason))
        return roll_back(reason);
    fresh_in_place = true;

    std::this_thread::sleep_for(waits.restart);
    // Ready before the new version reads it at its start; a failure below replaces it.
    write_outcome("done");
    UpdaterPlatform::Process started;
    if (!UpdaterPlatform::start_detached(installed, started, reason)) {
        out << "Failed to restart the application: " << reason << std::endl;
        return roll_back("The new version could not be started: " + reason);
    }
    out << "Application restarted successfully." << std::endl;
    const std::string crash = UpdaterPlatform::crash_within(started, waits.crash);
    if (!crash.empty())
        return roll_back("The new version ended with " + crash + " at its start.");
    out << "Update completed successfully." << std::endl;
    return EXIT_SUCCESS;
}

bool Updater::move(const fs::path &source, const fs::path &target, std::string &reason)
{
    const auto give_up = std::chrono::steady_clock::now() + waits.in_use;
    std::error_code error;
    while (!UpdaterPlatform::move_file(source, target, error)) {
        // A program that takes longer to end still holds its executable for a while.
        if (!UpdaterPlatform::is_in_use(error) || std::chrono::steady_clock::now() >= give_up) {
            reason = "Cannot move " + source.u8string() + " to " + target.u8string() + ": " + error.message();
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
        error.clear();
    }
    return true;
}

int Updater::roll_back(const std::string &reason)
{
    // Never leave the program without its executable: the old one goes back into place.
    std::string restoring;
    if (backed_up && !move(backup, installed, restoring))
        return fail(reason + " " + restoring);
    // With nothing installed before, there is no old version to start again.
    if (fresh_in_place && !backed_up)
        return fail(reason);
    const std::string told = backed_up ? reason + " The previous version was put back." : reason;
    if (!fs::exists(fs::symlink_status(installed)))
        return fail(told);
    // The old version starts again and tells the user from the outcome.
    write_outcome("failed\n" + told);
    err << told << std::endl;
    UpdaterPlatform::Process started;
    std::string error;
    if (!UpdaterPlatform::start_detached(installed, started, error))
        err << "Failed to restart the application: " << error << std::endl;
    return EXIT_FAILURE;
}

int Updater::fail(const std::string &reason)
{
    write_outcome("failed\n" + reason);
    err << reason << std::endl;
    return EXIT_FAILURE;
}

void Updater::write_outcome(const std::string &text)
{
    std::ofstream file(outcome, std::ios::binary | std::ios::trunc);
    file << text << '\n';
    if (!file.flush())
        err << "Cannot write " << outcome.u8string() << std::endl;
}
