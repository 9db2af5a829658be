#include "sorting/SortPass.h"

#include "core/DiagnosticLog.h"
#include "sorting/OutcomeJournal.h"
#include "sorting/SortPlanner.h"
#include "sorting/SortReporter.h"
#include "store/DatabaseError.h"

namespace {

// The files of a sort pass planned and journaled together; a folder of fewer makes a smaller one.
constexpr int pass_batch_size = 64;
// A file this big may take seconds to copy to another volume.
constexpr qint64 large_file_bytes = 16 * 1024 * 1024;

}  // namespace

SortPass::SortPass(std::function<bool()> pass_continues, const Clock &clock, SortPlanner &planner, ActionRunner &runner,
                   OutcomeJournal &journal, SortReporter &reporter)
    : pass_continues(std::move(pass_continues))
    , clock(clock)
    , planner(planner)
    , runner(runner)
    , journal(journal)
    , reporter(reporter)
{ }

void SortPass::begin(const QStringList &watch_folders)
{
    pass = Summary();
    listings.clear();
    files.clear();
    next = 0;
    over = true;
    // The names are taken once, all folders first, so files that arrive during the pass wait for
    // the next one, a file moved into a folder further down the list included.
    QString first_failure;
    for (const QString &folder : watch_folders) {
        ::Result<FolderListing> listing = FolderListing::of(Path::from_text(folder));
        if (!listing.ok()) {
            const QString failure =
                QStringLiteral("Failed to list watch folder: %1. Error: %2").arg(folder, listing.error().text());
            reporter.error(failure);
            if (first_failure.isEmpty())
                first_failure = failure;
            continue;
        }
        for (const Path &file : listing.value().files)
            files.append(File{file, int(listings.size())});
        listings.append(std::move(listing).value());
    }
    if (listings.isEmpty()) {
        pass.failure = first_failure;
        return;
    }
    over = false;
}

bool SortPass::stops()
{
    if (pass.stopped.isEmpty() && !pass_continues())
        pass.stopped = QStringLiteral("sorting was stopped");
    return !pass.stopped.isEmpty();
}

bool SortPass::go_on()
{
    if (over)
        return true;
    // The records of the actions made so far are written before any further file is begun.
    if (!stops() && !journal.write(true))
        return false;
    while (next < files.size() && !stops()) {
        QVector<ActionRunner::Planned> batch;
        for (; next < files.size() && batch.size() < pass_batch_size && pass.stopped.isEmpty(); ++next) {
            const File &file = files.at(next);
            const Path &src_path = file.path;
            try {
                // A file being written is left by its move, which holds the file against writers.
                const SortPlanner::FileState state = SortPlanner::state_of(src_path);
                const SortPlanner::HoldBack reason =
                    planner.hold_back(src_path, state, SortPlanner::RemoteQuiet, &listings.at(file.listing));
                if (reason != SortPlanner::HoldBack::None) {
                    DiagnosticLog::info(planner.hold_back_text(reason, src_path));
                    continue;
                }
                batch.append(runner.plan(src_path, state));
                // Its target counts as taken for the files planned after it, as it will be once the
                // file is moved there.
                if (batch.last().decision.verdict == SortDecision::Verdict::Move)
                    planner.claim(batch.last().decision.target);
            } catch (const std::exception &e) {
                stop_at(src_path, e);
            }
        }
        if (batch.isEmpty() || stops())
            break;  // nothing of a batch cut short is written
        try {
            runner.record_examined(batch, false);
        } catch (const std::exception &e) {
            for (const ActionRunner::Planned &planned : qAsConst(batch)) {
                if (stop_at(planned.src_path, e))
                    break;
            }
            continue;
        }
        sort_batch(batch);
        planner.release_claims();
        if (!journal.write(true))
            return false;  // the next batch once they are written
    }
    end();
    return true;
}

void SortPass::sort_batch(QVector<ActionRunner::Planned> &batch)
{
    for (ActionRunner::Planned &file : batch) {
        if (stops()) {
            runner.end_intent(file);
            continue;
        }
        try {
            // The actions made wait for the batch's end only while it is near: before a file whose
            // copy to another volume may take long, or once they have waited a second, they are
            // written, so that the log shows them.
            if (file.size >= large_file_bytes
                || (journal.has_queued() && clock.now_ms() - journal.oldest_queued_ms() >= 1000))
                journal.write();
            if (runner.carry_out(file, nullptr) == ActionRunner::Outcome::Moved)
                ++pass.moved;
        } catch (const std::exception &e) {
            runner.end_intent(file);
            stop_at(file.src_path, e);
        }
    }
}

void SortPass::end()
{
    planner.release_claims();
    pass.left = files.size() - pass.moved;
    over = true;
}

// Reports a failure of one file of a pass. A program database that stays locked stops the pass
// there (true): every later file would wait for the lock in vain, and keep a quit waiting with it.
bool SortPass::stop_at(const Path &src_path, const std::exception &failure)
{
    const auto *database = dynamic_cast<const DatabaseError *>(&failure);
    const QString reason = QString::fromUtf8(failure.what());
    if (!database || !database->locked()) {
        DiagnosticLog::error(QStringLiteral("Error processing existing file %1: %2").arg(src_path.shown(), reason));
        return false;
    }
    pass.stopped = QStringLiteral("the program database stayed locked");
    DiagnosticLog::error(QStringLiteral("The sort pass stopped at %1: the program database stayed locked: %2")
                             .arg(src_path.shown(), reason));
    return true;
}
