#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Ends the program as its Quit command does when the system asks it to end: on Linux SIGTERM
// (a logout, a shutdown, kill) and SIGINT (Ctrl+C). The handler only writes a byte to a pipe;
// a notifier on the GUI thread reads it and calls `quit`, which lets the file being moved finish
// and begins nothing further; the line that tells of the request follows, so no sorting step
// after it in the log began after the request. The handlers stay for the process's life: a
// second signal while the program ends changes nothing.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(std::function<void()> quit, QObject *parent = nullptr);

    // Whether a signal has come. A signal handled in an event loop that runs before the main one
    // quits only that loop, so the start-up asks this before it runs the main loop.
    bool received() const { return was_received; }

private:
    const std::function<void()> quit;
    QSocketNotifier *notifier = nullptr;
    bool was_received = false;
};
