#include "sorting/RulePreview.h"

#include "core/FilePath.h"
#include "core/Locations.h"
#include "sorting/SortPlanner.h"

#include <filesystem>

namespace fs = std::filesystem;
using FilePath::shown;

namespace RulePreview {

namespace {

const int first_batch = 50;
const int batch = 500;

Row row_for(SortPlanner &planner, const QString &folder, const fs::directory_entry &entry)
{
    const QString name = FilePath::from_fs(entry.path().filename());
    const QString path = Locations::join(folder, name);
    Row row{shown(folder), shown(name), QString(), QString(), QString()};
    std::error_code failure;
    if (entry.is_directory(failure) && !entry.is_symlink(failure)) {
        row.reason = QStringLiteral("A folder: sorting takes only the files lying in the watch folder.");
        return row;
    }
    const SortPlanner::HoldBack held = planner.hold_back(path, SortPlanner::state_of(path), true);
    if (held != SortPlanner::HoldBack::None) {
        row.reason = planner.hold_back_text(held, path);
        return row;
    }
    const SortDecision decision = planner.decide(path);
    if (decision.verdict != SortDecision::Verdict::NoRule)
        row.rule = QStringLiteral("%1 (%2)").arg(decision.rule.keyword, decision.rule.file_type);
    switch (decision.verdict) {
    case SortDecision::Verdict::Move:
        planner.claim(decision.target);
        if (!decision.destination_problem.isEmpty())
            row.reason = QStringLiteral("The destination folder %1 can't be made: %2.")
                             .arg(decision.rule.destination, decision.destination_problem);
        else if (!decision.target_problem.isEmpty())
            row.reason =
                QStringLiteral("The move to %1 would fail: %2.").arg(shown(decision.target), decision.target_problem);
        else
            row.target = shown(decision.target);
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
    for (const QString &error : decision.keyword_errors)
        row.reason += (row.reason.isEmpty() ? QString() : QStringLiteral(" ")) + error;
    return row;
}

}  // namespace

QString read(const QStringList &watch_folders, const std::atomic<bool> &cancelled,
             const std::function<void(const QVector<Row> &rows)> &deliver)
{
    SortPlanner planner;
    QVector<Row> rows;
    bool delivered = false;
    QStringList failures;
    QStringList folders = watch_folders;
    folders.removeDuplicates();  // the current watch folder may be a further one too
    for (const QString &folder : qAsConst(folders)) {
        if (cancelled)
            break;
        std::error_code failure;
        for (fs::directory_iterator entry(FilePath::to_fs(folder), failure), end;
             !failure && entry != end && !cancelled; entry.increment(failure)) {
            rows.append(row_for(planner, folder, *entry));
            if (rows.size() == (delivered ? batch : first_batch)) {
                deliver(rows);
                rows.clear();
                delivered = true;
            }
        }
        if (failure)
            failures << QStringLiteral("Cannot read %1: %2")
                            .arg(shown(folder), QString::fromLocal8Bit(failure.message().c_str()));
    }
    if (!rows.isEmpty())
        deliver(rows);
    return failures.join(QLatin1Char('\n'));
}

}  // namespace RulePreview
