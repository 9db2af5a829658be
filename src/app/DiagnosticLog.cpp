/*
 * Formats each record as a time-stamped, levelled line, then writes and flushes it to standard
 * error under one mutex, and hands the record to the observer if one is set. configure routes Qt's
 * own messages through the same path.
 */
#include "app/DiagnosticLog.h"

#include <QDateTime>
#include <QMutex>
#include <cstdio>

namespace DiagnosticLog {

namespace {
QMutex output_lock;
std::function<void(Level, const QString &)> record_observer;

const char *level_name(Level level)
{
    switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Error: return "ERROR";
    }
    // Reached only for a value outside the enum, which still gets a level name.
    return "INFO";
}

// Qt's own warnings go through the same line format.
void qt_message_handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings, criticals and fatals all become Error.
    write(type == QtDebugMsg || type == QtInfoMsg ? Level::Debug : Level::Error, message);
}
}  // namespace

void configure()
{
    qInstallMessageHandler(qt_message_handler);
}

void write(Level level, const QString &message)
{
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")).toUtf8()
        + " [" + level_name(level) + "] " + message.toUtf8() + '\n';
    QMutexLocker locker(&output_lock);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    // The observer runs with the lock still held, so it must not log through write itself.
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
}

}  // namespace DiagnosticLog
