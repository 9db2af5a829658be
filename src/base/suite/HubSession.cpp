/*
 * Sessions stack: each constructor makes itself current, and its destructor restores the one it
 * replaced.
 */
#include "suite/HubSession.h"

#include <atomic>

namespace {
std::atomic<HubSession *> live{nullptr};
}  // namespace

HubSession::HubSession()
    : previous(live.exchange(this))
{ }

HubSession::~HubSession()
{
    live = previous;
}

HubSession *HubSession::current()
{
    return live;
}
