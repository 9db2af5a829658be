/*
 * Lists each watch folder once and turns every entry into a row through a planner built from the
 * current settings. The row is decided by the same hold-back and decide steps a sort pass uses,
 * but nothing is moved. Each decided target is claimed in the planner, so later files are decided
 * with it already taken. Rows go out in batches through the callback, and listing failures are
 * collected into the returned text.
 */
#include "sorting/RulePreview.h"

#include "core/Folders.h"
#include "sorting/SortPlanner.h"

namespace RulePreview {

namespace {

const int first_batch = 50;
const int batch = 500;

Row row_for(SortPlanner &planner, const Path &folder, const Folders::Entry &entry)
{
    const Path &path = entry.path;
    // A row starts with empty rule, target and reason and an empty trace; each path below fills
    // only what applies.
    Row row{folder.shown(), entry.name.shown(), QString(), QString(), QString(), MatchTrace()};
    if (entry.is_folder) {
        row.reason = QStringLiteral("A folder: sorting takes only the files lying in the watch folder.");
        return row;
    }
    const SortPlanner::FileState state = SortPlanner::state_of(path);
    const SortPlanner::HoldBack held = planner.hold_back(path, state, SortPlanner::Writers | SortPlanner::RemoteQuiet);
    // A file held back gets only its hold-back reason and no trace, since the rules are never
    // tried on it.
    if (held != SortPlanner::HoldBack::None) {
        row.reason = planner.hold_back_text(held, path);
        return row;
    }
    const SortDecision decision = planner.decide(SortPlanner::facts_of(path, state));
    row.trace = decision.trace;
    // Every verdict except NoRule names a rule, so a relative destination or the watch folder
    // itself still shows which rule chose it.
    if (decision.verdict != SortDecision::Verdict::NoRule)
        row.rule = QStringLiteral("%1 (%2)").arg(decision.rule.keyword, decision.rule.file_type);
    switch (decision.verdict) {
    case SortDecision::Verdict::Move:
        // The target is claimed before its problems are checked, so it is reserved even when the
        // row says the move would fail.
        planner.claim(decision.target);
        if (!decision.destination_problem.isEmpty())
            row.reason = QStringLiteral("The destination folder %1 can't be made: %2.")
                             .arg(decision.rule.destination, decision.destination_problem);
        else if (!decision.target_problem.isEmpty())
            row.reason =
                QStringLiteral("The move to %1 would fail: %2.").arg(decision.target.shown(), decision.target_problem);
        else
            row.target = decision.target.shown();
        break;
    case SortDecision::Verdict::NoRule: row.reason = QStringLiteral("No enabled rule matches."); break;
    case SortDecision::Verdict::RelativeDestination:
        row.reason =
            QStringLiteral("The destination folder %1 is not an absolute path.").arg(decision.rule.destination);
        break;
    case SortDecision::Verdict::OwnFolder:
        row.reason = QStringLiteral("The destination folder is the watch folder itself.");
        break;
    }
    // Keyword errors met while trying the rules are appended to whatever reason the verdict gave,
    // separated by a space.
    for (const QString &error : decision.keyword_errors)
        row.reason += (row.reason.isEmpty() ? QString() : QStringLiteral(" ")) + error;
    return row;
}

}  // namespace

QString read(const QStringList &watch_folders, const std::atomic<bool> &cancelled,
             const std::function<void(const QVector<Row> &rows)> &deliver)
{
    SortPlanner planner(SortSettings::from_config());
    QVector<Row> rows;
    bool delivered = false;
    QStringList failures;
    QStringList folders = watch_folders;
    folders.removeDuplicates();  // the current watch folder may be a further one too
    for (const QString &text : qAsConst(folders)) {
        // Cancellation is checked between folders and, inside the listing, before each entry;
        // returning false ends that listing.
        if (cancelled)
            break;
        const Path folder = Path::from_text(text);
        const Result<> listed = Folders::list(folder, [&](const Folders::Entry &entry) {
            if (cancelled)
                return false;
            rows.append(row_for(planner, folder, entry));
            // Until the first delivery the threshold is 50, then 500. For example, 1,120 files are
            // delivered as 50, 500, 500 and a final 70.
            if (rows.size() == (delivered ? batch : first_batch)) {
                deliver(rows);
                rows.clear();
                delivered = true;
            }
            return true;
        });
        // Rows already made from a folder before its listing failed are kept, and the next folder
        // is still read.
        if (!listed.ok())
            failures << QStringLiteral("Cannot read %1: %2").arg(folder.shown(), listed.error().text());
    }
    // Rows below the threshold are delivered here, also after a cancel.
    if (!rows.isEmpty())
        deliver(rows);
    // One failure per line; empty when every folder could be listed.
    return failures.join(QLatin1Char('\n'));
}

}  // namespace RulePreview
