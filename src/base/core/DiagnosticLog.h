#pragma once

#include <QString>
#include <functional>

// The diagnostic log: one line per record on standard error,
// "YYYY-MM-DD HH:MM:SS,mmm [LEVEL] message", safe to call from any thread.
namespace DiagnosticLog {

enum class Level { Debug, Info, Error };
const char *level_name(Level level);  // "DEBUG", "INFO", "ERROR"

void configure();
void write(Level level, const QString &message);
inline void debug(const QString &message)
{
    write(Level::Debug, message);
}
inline void info(const QString &message)
{
    write(Level::Info, message);
}
inline void error(const QString &message)
{
    write(Level::Error, message);
}

// Tests watch the records through an observer, called with each record after it is written
// (from the writing thread, one record at a time; it must not write records itself). An empty
// observer removes it.
void set_observer(std::function<void(Level, const QString &)> observer);

// The plain second channel: one line on standard output, no time stamp.
void print(const QString &message);
// Tests watch those lines the same way.
void set_print_observer(std::function<void(const QString &)> observer);

}  // namespace DiagnosticLog
