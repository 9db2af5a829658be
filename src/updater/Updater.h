#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

// Replaces the installed executable with a new one once the program has ended, keeps the old one
// beside it under the name with ".bak" appended, and starts the new one. A new executable that
// cannot be started or crashes soon after its start is taken out again: the old one goes back and
// is started. Reports in plain lines, progress on `out` and failures on `err`, and leaves its
// outcome for the program in "update_outcome.txt" beside the new executable: "done", or "failed"
// and the reason on the next line.
class Updater
{
public:
    struct Waits
    {
        std::chrono::milliseconds program_end{5000};  // for the program that started us to end
        std::chrono::milliseconds restart{2000};      // before the new executable is started
        std::chrono::milliseconds in_use{30000};      // retrying a move while the file is held
        std::chrono::milliseconds crash{10000};       // a crash this soon after the start undoes the update
    };

    static constexpr const char *kOutcomeName = "update_outcome.txt";

    Updater(std::filesystem::path installed, std::filesystem::path fresh, Waits waits, std::ostream &out,
            std::ostream &err);

    // The whole run; returns the exit status.
    int run();

private:
    bool move(const std::filesystem::path &source, const std::filesystem::path &target, std::string &reason);
    // Puts the old executable back, starts it and records the failure; returns the exit status.
    int roll_back(const std::string &reason);
    int fail(const std::string &reason);
    void write_outcome(const std::string &outcome);

    const std::filesystem::path installed;
    const std::filesystem::path fresh;
    const std::filesystem::path backup;
    const std::filesystem::path outcome;
    const Waits waits;
    std::ostream &out;
    std::ostream &err;
    bool backed_up = false;       // the installed executable is under the backup name
    bool fresh_in_place = false;  // the new executable is under the installed name
};
