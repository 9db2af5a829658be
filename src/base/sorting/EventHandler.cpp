/*
 * Builds the parts of one sorting run and forwards the watcher's notifications, the drain, the
 * pass and the reports to them. The parts share the planner, the journal and the handler's
 * logs_updated_signal member, which is why that member, not the argument, is handed on. Members
 * are built in their declaration order, so run_id is set before the journal takes it.
 */
#include "sorting/EventHandler.h"

#include "core/DiagnosticLog.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>

namespace {

// Run ids follow the clock, so the latest run has the largest; two runs begun in the same
// millisecond still get two.
qint64 next_run_id()
{
    // A compare-exchange loop: when the clock reads 1000 and the last id was 1000, the id is 1001;
    // if another thread stored an id meanwhile, previous is reloaded and the id chosen again.
    static std::atomic<qint64> last{0};
    qint64 previous = last.load();
    qint64 id;
    do {
        id = std::max(QDateTime::currentMSecsSinceEpoch(), previous + 1);
    } while (!last.compare_exchange_weak(previous, id));
    return id;
}

}  // namespace

// A nonzero options.run_id carries on a given run; zero draws a new id. The journal's callback
// reaches queue, which is built after the journal, so it works only once construction is over.
EventHandler::EventHandler(const QStringList &watch_folders, std::function<void()> logs_updated_signal,
                           const SorterPlugins *sorter_plugins, const Clock &clock, const SortRunOptions &options)
    : logs_updated_signal(std::move(logs_updated_signal))
    , sorter_plugins(sorter_plugins)
    , settle_ms(options.settings.settle_ms)
    , recheck_ms(SettlingQueue::recheck_ms)
    , run_id(options.run_id != 0 ? options.run_id : next_run_id())
    , clock(clock)
    , planner(options.settings)
    , journal(
          run_id, this->logs_updated_signal, options.run_continues, [this] { queue.check_again_later(); }, clock)
    , reporter(journal)
    , runner(planner, journal, reporter, sorter_plugins)
    , queue(watch_folders, options, this->logs_updated_signal, clock, planner, runner, journal)
    , pass(options.pass_continues, clock, planner, runner, journal, reporter)
{
    announce();
}

void EventHandler::announce() const
{
    const QStringList &folders = watch_folders();
    // value(0) gives an empty string when there are no watch folders.
    DiagnosticLog::info(QStringLiteral("EventHandler initialized with desktop path: %1").arg(folders.value(0)));
    if (folders.size() > 1)
        DiagnosticLog::info(QStringLiteral("Further watch folders: %1").arg(folders.mid(1).join(QStringLiteral(", "))));
}

void EventHandler::on_any_event(const FileSystemEvent &event)
{
    queue.on_event(event);
}

void EventHandler::check_buffer()
{
    queue.check_buffer();
}

void EventHandler::set_watch_folders(const QStringList &watch_folders)
{
    queue.set_watch_folders(watch_folders);
    // Announced after the change, so the log names the new folders.
    announce();
}

EventHandler::Outcome EventHandler::sort_file(const Path &src_path)
{
    return runner.sort(src_path, nullptr, false);
}

EventHandler::Pass EventHandler::process_existing_files()
{
    begin_pass();
    // Called once: when the records must wait for the database, the result covers only what was
    // done so far.
    continue_pass();
    return pass_result();
}
