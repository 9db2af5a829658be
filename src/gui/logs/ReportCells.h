#pragma once

#include "store/Log.h"

#include <QString>

// The movement report's computed cells. An entry with its outcome record shows where the record
// puts the file; an entry with its text alone (imported, or written by another program) is read
// as its text says.
namespace ReportCells {

extern const QString not_applicable;  // "N/A"

// "1.50 KB": two decimals and the unit chosen before rounding.
QString size_text(double size);
// The destination of a move, otherwise "N/A".
QString destination(const Log::DayEntry &row);
// "Move" or "Other".
QString action(const Log::DayEntry &row);

// By the text alone: after the last " to " of a message that reports a move (the whole message
// when there is none), otherwise "N/A"; and "Move" when the message says "moved".
QString destination_of_text(const QString &message);
QString action_of_text(const QString &message);

}  // namespace ReportCells
