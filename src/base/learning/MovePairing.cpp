/*
 * Joins a deletion from a watch folder and an arrival in a learning folder into one move when they
 * have the same file name and size, whichever comes first. Each side waits in its own list with
 * the time it was seen. Every arrived and left call first drops entries at least window_ms old.
 */
#include "learning/MovePairing.h"

#include <algorithm>

MovePairing::MovePairing(const Clock &clock)
    : clock(clock)
{ }

std::optional<ManualMove> MovePairing::arrived(const Path &path, qint64 size)
{
    expire();
    for (int i = 0; i < departures.size(); ++i) {
        // An arrival takes the oldest matching deletion, scanning from the front.
        if (departures.at(i).path.file_name() == path.file_name() && departures.at(i).size == size) {
            const ManualMove move{departures.at(i).path, path};
            departures.remove(i);
            return move;
        }
    }
    const auto known =
        std::find_if(arrivals.begin(), arrivals.end(), [&path](const Seen &seen) { return seen.path == path; });
    // One arrival is kept per path: a later size of the same file replaces the earlier entry and
    // its time.
    if (known != arrivals.end())
        arrivals.erase(known);
    arrivals.append({path, size, clock.now_ms()});
    return std::nullopt;
}

std::optional<ManualMove> MovePairing::left(const Path &path, qint64 size)
{
    expire();
    // Scanning from the back, a deletion takes the newest matching arrival.
    for (int i = arrivals.size() - 1; i >= 0; --i) {
        if (arrivals.at(i).path.file_name() == path.file_name() && arrivals.at(i).size == size) {
            const ManualMove move{path, arrivals.at(i).path};
            arrivals.remove(i);
            return move;
        }
    }
    departures.append({path, size, clock.now_ms()});
    return std::nullopt;
}

qint64 MovePairing::next_deadline_ms() const
{
    // Deletions are appended in time order and expire keeps that order, so the first is the
    // oldest. Example: one seen at 3000 ms gives 13000.
    return departures.isEmpty() ? 0 : departures.first().at_ms + window_ms;
}

void MovePairing::expire()
{
    const qint64 oldest = clock.now_ms() - window_ms;
    // An entry exactly window_ms old goes too. Example: seen at 0 with now at 10000 gives oldest
    // 0, and 0 <= 0 drops it.
    auto too_old = [oldest](const Seen &seen) { return seen.at_ms <= oldest; };
    arrivals.erase(std::remove_if(arrivals.begin(), arrivals.end(), too_old), arrivals.end());
    departures.erase(std::remove_if(departures.begin(), departures.end(), too_old), departures.end());
}

void MovePairing::clear()
{
    arrivals.clear();
    departures.clear();
}
