#include "updater/Updater.h"

#include "updater/UpdaterPlatform.h"

#include <cstdlib>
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
    , waits(waits)
    , out(out)
    , err(err)
{ }

int Updater::run()
{
    // A fixed wait: the program ends on its own once it has started us.
    std::this_thread::sleep_for(waits.program_end);

    bool backed_up = false;
    if (fs::exists(fs::symlink_status(installed))) {
        if (!move(installed, backup))
            return EXIT_FAILURE;
        backed_up = true;
    } else {
        std::error_code error;
        fs::create_directories(installed.parent_path(), error);
        if (error) {
            err << "Cannot create the folder " << installed.parent_path().u8string() << ": " << error.message()
                << std::endl;
            return EXIT_FAILURE;
        }
    }

    if (!move(fresh, installed)) {
        // Never leave the program without its executable: the old one goes back into place.
        if (backed_up && move(backup, installed))
            err << "The installed executable was restored." << std::endl;
        return EXIT_FAILURE;
    }

    restart();
    out << "Update completed successfully." << std::endl;
    return EXIT_SUCCESS;
}

bool Updater::move(const fs::path &source, const fs::path &target)
{
    const auto give_up = std::chrono::steady_clock::now() + waits.in_use;
    std::error_code error;
    while (!UpdaterPlatform::move_file(source, target, error)) {
        // A program that takes longer to end still holds its executable for a while.
        if (!UpdaterPlatform::is_in_use(error) || std::chrono::steady_clock::now() >= give_up) {
            err << "Cannot move " << source.u8string() << " to " << target.u8string() << ": " << error.message()
                << std::endl;
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
        error.clear();
    }
    return true;
}

void Updater::restart()
{
    std::this_thread::sleep_for(waits.restart);
    std::string error;
    if (UpdaterPlatform::start_detached(installed, error))
        out << "Application restarted successfully." << std::endl;
    else
        out << "Failed to restart the application: " << error << std::endl;
}
