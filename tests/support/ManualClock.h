#pragma once

#include "core/Clock.h"

// A clock that moves only when the test moves it.
class ManualClock : public Clock
{
public:
    qint64 now_ms() const override { return now; }
    void advance(qint64 milliseconds) { now += milliseconds; }

private:
    qint64 now = 1000000;  // far from 0, which the handler takes for "never"
};
