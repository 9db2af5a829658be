#pragma once

class QNetworkReply;

// The one wait for a network reply with a time-out, for the hub's calls and the update download.
// It runs the calling thread's event loop until the reply has finished, so it is only for a
// worker thread, where that loop is the only one: the GUI thread never waits in a loop of its own.
namespace NetworkWait {

enum class TimeOut {
    Whole,    // bounds the whole reply
    Silence,  // bounds each pause in which no data arrives
};

// Returns false when the reply was aborted because the time-out passed.
bool finish(QNetworkReply *reply, int time_out_ms, TimeOut kind);

}  // namespace NetworkWait
