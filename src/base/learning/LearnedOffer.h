#pragma once

#include "core/Path.h"
#include "learning/LearnedPattern.h"

#include <QMetaType>
#include <QString>

// A rule offered from what the user moved by hand: files of one extension, or with one word in
// their names, to one folder.
struct LearnedOffer
{
    qint64 pattern_id = 0;  // the LearnedPattern row
    LearnedPattern::Kind kind = LearnedPattern::Kind::Extension;
    QString pattern;
    QString destination;  // as FilePath keeps paths
    int count = 0;

    // "You moved 3 PDF files to Documents/Invoices. Sort such files there from now on?"
    QString question() const;
    // "Offering a rule: 3 files with extension pdf moved to {folder}."
    QString log_line() const;
    // The folder for people: relative to the home folder when it lies inside it.
    QString shown_destination() const;
};

Q_DECLARE_METATYPE(LearnedOffer)
