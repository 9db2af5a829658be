#include "core/QuitSignals.h"

#include "core/DiagnosticLog.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
void on_signal(int signal_number)
{
    const int saved = errno;
    const char byte = char(signal_number);
    // A full pipe already holds a wake-up: a write that fails loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , quit(std::move(quit))
{
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        DiagnosticLog::error(
            QStringLiteral("Cannot handle SIGTERM and SIGINT: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) { }
        const bool first = !was_received;
        was_received = true;
        this->quit();
        if (first)
            DiagnosticLog::info(QStringLiteral("Asked to end by the system; quitting."));
    });
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
