#pragma once

#include <QtGlobal>

// Milliseconds of a steady clock, which never goes back. What waits for time (the settling of a
// watched file, a retry) reads it through here, so a test can move time by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 now_ms() const = 0;

    // The system's steady clock.
    static const Clock &steady();
};
