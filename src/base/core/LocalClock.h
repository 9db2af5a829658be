#pragma once

#include <QByteArray>
#include <QDateTime>

// The current local date and time. Converting to local time is costly and its result changes
// only with the second, so each thread keeps the last second it converted, with its text.
namespace LocalClock {

struct Now
{
    QDateTime second;     // local time, whole seconds
    QByteArray text;      // that second as "YYYY-MM-DD HH:MM:SS"
    int microsecond = 0;  // within that second
};

Now now();
// The local time of a moment given in microseconds since the epoch, through the same per-thread
// cache as now().
Now at(qint64 microseconds_since_epoch);

}  // namespace LocalClock
