#pragma once

#include "core/Error.h"

#include <QtGlobal>
#include <optional>

// One start-up's dealings with the hub. All its calls share one time-out of [hub] timeout_ms:
// each waits at most for what the calls before it left, and once it is spent a call fails at
// once. A start-up also waits for an unreachable hub once: after a call has failed at the
// connection (refused, not resolved, TLS, time-out), later calls fail at once with the same
// description.
//
// The start-up owns its session and ends it before the window waits for the user; while it
// lives it is the current one, which the hub calls (and the suite database's time-out) count
// against. Outside a session every call stands alone. Sessions are made, used and ended on the
// GUI thread; only the pointer to the current one is shared, and that is atomic.
class HubSession
{
public:
    HubSession();
    ~HubSession();
    HubSession(const HubSession &) = delete;
    HubSession &operator=(const HubSession &) = delete;

    // The live session, if any.
    static HubSession *current();

    // How long this session's calls took, so far.
    qint64 time_spent_ms() const { return spent_ms; }
    void spend(qint64 ms) { spent_ms += ms; }

    // The failure of the call that could not reach the hub, if one could not.
    const std::optional<Error> &unreachable() const { return failed_connection; }
    void mark_unreachable(const Error &failure) { failed_connection = failure; }

private:
    HubSession *const previous;
    qint64 spent_ms = 0;
    std::optional<Error> failed_connection;
};
