#pragma once

#include "store/OutcomeRecord.h"

#include <QString>

// The activity log's and the diagnostic log's line for an outcome, rendered from its record.
namespace OutcomeText {

QString line(const OutcomeRecord &record);

// Whether the record is that of an entry with this message. An entry removed (by another
// program) whose id is given out again keeps no record that is not its own.
bool belongs_to(const OutcomeRecord &record, const QString &message);

}  // namespace OutcomeText
