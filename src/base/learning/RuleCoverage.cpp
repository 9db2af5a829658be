#include "learning/RuleCoverage.h"

#include "sorting/SortPlanner.h"

namespace RuleCoverage {

bool sends_there(const Path &file, const QString &destination)
{
    SortPlanner planner;
    const SortDecision decision = planner.decide(file);
    return decision.verdict != SortDecision::Verdict::NoRule
        && planner.is_same_folder(decision.rule.destination, Path::from_text(destination));
}

}  // namespace RuleCoverage
