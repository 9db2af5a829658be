#include "learning/RuleCoverage.h"

#include "sorting/FileFacts.h"
#include "sorting/SortPlanner.h"
#include "sorting/SortSettings.h"

namespace RuleCoverage {

bool sends_there(const Path &file, const QString &destination)
{
    SortPlanner planner(SortSettings::from_config());
    // Only its name is known of a file that has gone: the rules of today test nothing else.
    const SortDecision decision = planner.decide(FileFacts::of(file, 0, 0, 0));
    return decision.verdict != SortDecision::Verdict::NoRule
        && planner.is_same_folder(decision.rule.destination, Path::from_text(destination));
}

}  // namespace RuleCoverage
