#pragma once

#include "core/Clock.h"
#include "learning/ManualMove.h"

#include <QVector>
#include <optional>

// Pairs a file deleted from a watch folder with one of the same name and size that appeared in a
// learning folder within 10 s, either first: a move to another file system is a copy and a
// deletion. Only a deletion waits with a deadline; what arrived is dropped once it is too old.
class MovePairing
{
public:
    static constexpr qint64 window_ms = 10000;

    explicit MovePairing(const Clock &clock);

    // A file appeared in a learning folder, or its size changed.
    std::optional<ManualMove> arrived(const Path &path, qint64 size);
    // A file of `size` was deleted from a watch folder.
    std::optional<ManualMove> left(const Path &path, qint64 size);
    // When the oldest waiting deletion gives up; 0 when none waits.
    qint64 next_deadline_ms() const;
    // Drops what is older than the window.
    void expire();
    void clear();

private:
    struct Seen
    {
        Path path;
        qint64 size = 0;
        qint64 at_ms = 0;
    };

    const Clock &clock;
    QVector<Seen> arrivals;
    QVector<Seen> departures;
};
