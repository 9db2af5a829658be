#include "sorting/MoveAction.h"

#include "core/DiagnosticLog.h"
#include "sorting/SortPlanner.h"
#include "store/ActionIntent.h"
#include "store/ActionJournal.h"

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool lies_there(const fs::path &path)
{
    std::error_code failure;
    return fs::exists(fs::symlink_status(path, failure));
}

bool same_bytes(const fs::path &first_path, const fs::path &second_path)
{
    std::ifstream first(first_path, std::ios::binary);
    std::ifstream second(second_path, std::ios::binary);
    std::vector<char> first_block(1 << 16);
    std::vector<char> second_block(1 << 16);
    while (first && second) {
        first.read(first_block.data(), std::streamsize(first_block.size()));
        second.read(second_block.data(), std::streamsize(second_block.size()));
        if (first.gcount() != second.gcount() || first.bad() || second.bad()
            || !std::equal(first_block.begin(), first_block.begin() + first.gcount(), second_block.begin()))
            return false;
        if (first.eof())
            return second.peek() == std::ifstream::traits_type::eof();
    }
    return false;
}

// The target is the moved file: the same file under a second name (a move by link and unlink,
// cut off between the two), a link to the same file as the source link, or a complete copy with
// the source's size, modification time and bytes. Removing the source then loses nothing.
bool is_whole(const Path &source, const Path &target)
{
    const fs::path from = source.fs();
    const fs::path to = target.fs();
    std::error_code failure;
    const bool link = fs::is_symlink(fs::symlink_status(from, failure));
    if (link != fs::is_symlink(fs::symlink_status(to, failure)))
        return false;
    if (fs::equivalent(from, to, failure))
        return true;
    if (link)
        return false;
    const SortPlanner::FileState original = SortPlanner::state_of(source);
    const SortPlanner::FileState copy = SortPlanner::state_of(target);
    return original.regular && copy.regular && original.size == copy.size && original.modified == copy.modified
        && same_bytes(from, to);
}

}  // namespace

SafeMove::Result MoveAction::carry_out(const Path &source, const Path &target,
                                       SafeMove::FileSystem source_file_system) const
{
    return SafeMove::move_file(source.fs(), target.fs(), source_file_system);
}

SafeMove::Result MoveAction::undo(const ActionJournal &done) const
{
    return SafeMove::move_file(done.target.fs(), done.source.fs());
}

Action::Repaired MoveAction::repair(const ActionIntent &intent) const
{
    // Temporary copies are made only beside the target, and their source is deleted only after
    // the copy has the target's name: a copy is never the only one.
    QStringList leftovers;  // as people read them
    for (const SafeMove::Path &leftover : SafeMove::remove_leftovers(intent.target.parent().fs()))
        leftovers << Path::from_fs(leftover).shown();
    const bool source_there = lies_there(intent.source.fs());
    const bool target_there = lies_there(intent.target.fs());
    if (target_there && (!source_there || is_whole(intent.source, intent.target))) {
        std::error_code failure;
        if (source_there && !fs::remove(intent.source.fs(), failure)) {
            DiagnosticLog::error(QStringLiteral("Cannot finish the interrupted move of %1 to %2: %3")
                                     .arg(intent.source.shown(), intent.target.shown(),
                                          QString::fromLocal8Bit(failure.message().c_str())));
            return Repaired::Kept;
        }
        for (const QString &leftover : leftovers)
            DiagnosticLog::info(
                QStringLiteral("Removed a temporary copy left by an interrupted move: %1").arg(leftover));
        return Repaired::Made;
    }
    QString line = source_there
        ? QStringLiteral("The interrupted move of %1 to %2 is undone: the file stays at %1")
        : QStringLiteral("The interrupted move of %1 to %2 found neither file; nothing to repair");
    line = line.arg(intent.source.shown(), intent.target.shown());
    if (!leftovers.isEmpty())
        line += QStringLiteral("; removed its temporary copy %1").arg(leftovers.join(QStringLiteral(", ")));
    DiagnosticLog::info(line + QLatin1Char('.'));
    return Repaired::NotMade;
}
