/*
 * Splits a microsecond timestamp into a local second, its text and the remaining microseconds,
 * converting each second only once per thread.
 */
#include "core/LocalClock.h"

#include <chrono>

namespace LocalClock {

Now now()
{
    return at(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count());
}

Now at(qint64 micros)
{
    const qint64 second = micros / 1000000;
    thread_local qint64 cached_second = -1;
    thread_local Now cached;
    // For example, 2500000 gives second 2 and microsecond 500000; later calls within second 2
    // reuse the cached text.
    if (second != cached_second) {
        cached.second = QDateTime::fromSecsSinceEpoch(second);
        cached.text = cached.second.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        cached_second = second;
    }
    Now result = cached;
    result.microsecond = int(micros % 1000000);
    return result;
}

}  // namespace LocalClock
