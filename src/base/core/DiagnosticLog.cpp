#include "core/DiagnosticLog.h"

#include "core/LocalClock.h"

#include <QDateTime>
#include <QMutex>
#include <chrono>
#include <cstdio>

namespace DiagnosticLog {

const char *level_name(Level level)
{
    switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Error: return "ERROR";
    }
    return "INFO";
}

namespace {
QMutex output_lock;
std::function<void(Level, const QString &)> record_observer;
std::function<void(const QString &)> print_observer;

// "YYYY-MM-DD HH:MM:SS,mmm" in local time.
QByteArray time_stamp()
{
    const LocalClock::Now now = LocalClock::now();
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ",%03d", now.microsecond / 1000);
    return now.text + QByteArray(fraction);
}

// Qt's own messages go through the same line format, marked as Qt's. Its warnings are about the
// environment (a runtime folder's rights, a missing font), not failures of the program, so only
// its critical and fatal messages are errors.
void qt_message_handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const bool failure = type == QtCriticalMsg || type == QtFatalMsg;
    write(failure ? Level::Error : Level::Debug, QStringLiteral("Qt: ") + message);
}
}  // namespace

void configure()
{
    qInstallMessageHandler(qt_message_handler);
}

void write(Level level, const QString &message)
{
    const QByteArray line = time_stamp() + " [" + level_name(level) + "] " + message.toUtf8() + '\n';
    QMutexLocker locker(&output_lock);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    if (record_observer)
        record_observer(level, message);
}

void set_observer(std::function<void(Level, const QString &)> observer)
{
    QMutexLocker locker(&output_lock);
    record_observer = std::move(observer);
}

void print(const QString &message)
{
    const QByteArray line = message.toLocal8Bit() + '\n';
    QMutexLocker locker(&output_lock);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    if (print_observer)
        print_observer(message);
}

void set_print_observer(std::function<void(const QString &)> observer)
{
    QMutexLocker locker(&output_lock);
    print_observer = std::move(observer);
}

}  // namespace DiagnosticLog
