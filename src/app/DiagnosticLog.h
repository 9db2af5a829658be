#pragma once

#include <QString>

// The diagnostic log: one line per record on standard error,
// "YYYY-MM-DD HH:MM:SS,mmm [LEVEL] message", safe to call from any thread.
namespace DiagnosticLog {

enum class Level { Debug, Info, Error };

void configure();
void write(Level level, const QString &message);
inline void debug(const QString &message) { write(Level::Debug, message); }
inline void info(const QString &message) { write(Level::Info, message); }
inline void error(const QString &message) { write(Level::Error, message); }

// The plain second channel: one line on standard output, no time stamp.
void print(const QString &message);

}  // namespace DiagnosticLog
