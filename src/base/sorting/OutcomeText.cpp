/*
 * Renders the line for an outcome record from its result and, for failures and files left in
 * place, its reason. A record is matched to a stored entry by rendering it again and comparing the
 * text.
 */
#include "sorting/OutcomeText.h"

namespace OutcomeText {

QString line(const OutcomeRecord &record)
{
    using Result = OutcomeRecord::Result;
    using Reason = OutcomeRecord::Reason;
    const QString source = record.source.shown();
    switch (record.result) {
    case Result::Done: return QStringLiteral("Successfully moved %1 to %2").arg(source, record.target.shown());
    case Result::Undone: return QStringLiteral("Successfully moved %1 back to %2").arg(source, record.target.shown());
    case Result::Failed:
        // A relative destination gives no target path to show, so the rule's destination text is
        // named instead.
        if (record.reason == Reason::RelativeDestination)
            return QStringLiteral("Failed to move %1 to %2. Error: The destination folder is not an absolute path")
                .arg(source, record.destination);
        return QStringLiteral("Failed to move %1 to %2. Error: %3").arg(source, record.target.shown(), record.error);
    case Result::Left:
        if (record.reason == Reason::OwnFolder)
            return QStringLiteral("File %1 already lies in its destination folder %2; it stays where it is.")
                .arg(source, record.destination);
        // Every Left record other than OwnFolder is rendered as a destination folder that could
        // not be created.
        return QStringLiteral("Failed to create destination directory: %1. Error: %2")
            .arg(record.destination, record.error);
    }
    // A result outside these cases renders as an empty line.
    return QString();
}

bool belongs_to(const OutcomeRecord &record, const QString &message)
{
    // Because the match is on the rendered text, rewording line makes records written before the
    // change no longer belong to their entries.
    return line(record) == message;
}

}  // namespace OutcomeText
