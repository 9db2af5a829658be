/*
 * Builds the texts for an offered rule: the question shown to the user, the diagnostic log line,
 * and the destination made relative to home when it lies inside it.
 */
#include "learning/LearnedOffer.h"

#include "core/FilePath.h"

#include <QDir>

QString LearnedOffer::question() const
{
    // The question shows the extension in upper case (pdf as PDF); the log line keeps it as
    // stored.
    const QString files = kind == LearnedPattern::Kind::Extension
        ? QStringLiteral("%1 %2 files").arg(count).arg(pattern.toUpper())
        : QStringLiteral("%1 files named with \"%2\"").arg(count).arg(pattern);
    return QStringLiteral("You moved %1 to %2. Sort such files there from now on?").arg(files, shown_destination());
}

QString LearnedOffer::log_line() const
{
    const QString files = kind == LearnedPattern::Kind::Extension
        ? QStringLiteral("%1 files with extension %2").arg(count).arg(pattern)
        : QStringLiteral("%1 files with the word %2 in their names").arg(count).arg(pattern);
    return QStringLiteral("Offering a rule: %1 moved to %2.").arg(files, FilePath::shown(destination));
}

QString LearnedOffer::shown_destination() const
{
    const QString folder = QDir::cleanPath(FilePath::shown(destination));
    const QString home = QDir::cleanPath(QDir::homePath());
    // The added slash keeps a sibling folder such as /home/u2 from counting as inside /home/u.
    // With home /home/u, the folder /home/u/Documents/Invoices shows as Documents/Invoices.
    if (folder.startsWith(home + QLatin1Char('/')))
        return QDir::toNativeSeparators(folder.mid(home.size() + 1));
    return QDir::toNativeSeparators(folder);
}
