/*
 * Turns a log row into the movement report's computed cells. A row whose outcome record belongs to
 * its message takes the destination and action from that record. Any other row, including one
 * whose record is for a different message, falls back to parsing the message text. Sizes are
 * scaled by 1024 into a named unit.
 */
#include "logs/ReportCells.h"

#include "sorting/OutcomeText.h"

namespace ReportCells {

const QString not_applicable = QStringLiteral("N/A");

namespace {

// The record of the row, when it has one that is its own.
const OutcomeRecord *record_of(const Log::DayEntry &row)
{
    return row.outcome && OutcomeText::belongs_to(*row.outcome, row.entry.message) ? &*row.outcome : nullptr;
}

bool puts_file_at_target(const OutcomeRecord &record)
{
    // Only these two results leave the file at the record's target, so any other result shows
    // "N/A" and "Other".
    return record.result == OutcomeRecord::Result::Done || record.result == OutcomeRecord::Result::Undone;
}

}  // namespace

QString size_text(double size)
{
    static const char *const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    // For example, 1536 is divided once to give 1.5, which prints "1.50 KB". 500 stays "500.00
    // bytes". The cap at unit 8 keeps anything past YB in YB.
    int unit = 0;
    while (size >= 1024 && unit < 8) {
        size /= 1024;
        ++unit;
    }
    return QString::number(size, 'f', 2) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString destination(const Log::DayEntry &row)
{
    if (const OutcomeRecord *record = record_of(row))
        return puts_file_at_target(*record) ? record->target.shown() : not_applicable;
    return destination_of_text(row.entry.message);
}

QString action(const Log::DayEntry &row)
{
    if (const OutcomeRecord *record = record_of(row))
        return puts_file_at_target(*record) ? QStringLiteral("Move") : QStringLiteral("Other");
    return action_of_text(row.entry.message);
}

QString destination_of_text(const QString &message)
{
    if (!message.contains(QLatin1String("moved")))
        return not_applicable;
    const QString separator = QStringLiteral(" to ");
    // "a.txt moved to /data/x" gives "/data/x". A message that says "moved" with no " to " comes
    // back whole.
    const int last = message.lastIndexOf(separator);
    return last < 0 ? message : message.mid(last + separator.size());
}

QString action_of_text(const QString &message)
{
    return message.contains(QLatin1String("moved")) ? QStringLiteral("Move") : QStringLiteral("Other");
}

}  // namespace ReportCells
