#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>

// Replaces the installed executable with a new one once the program has ended, keeps the old one
// beside it under the name with ".bak" appended, and starts the new one. Reports in plain lines:
// progress on `out`, failures on `err`.
class Updater
{
public:
    struct Waits
    {
        std::chrono::milliseconds program_end{5000};  // for the program that started us to end
        std::chrono::milliseconds restart{2000};      // before the new executable is started
        std::chrono::milliseconds in_use{30000};      // retrying a move while the file is held
    };

    Updater(std::filesystem::path installed, std::filesystem::path fresh, Waits waits, std::ostream &out,
            std::ostream &err);

    // The whole run; returns the exit status.
    int run();

private:
    bool move(const std::filesystem::path &source, const std::filesystem::path &target);
    void restart();

    const std::filesystem::path installed;
    const std::filesystem::path fresh;
    const std::filesystem::path backup;
    const Waits waits;
    std::ostream &out;
    std::ostream &err;
};
