#include "sorting/SortPlanner.h"

#include "SafeMove.h"
#include "core/FilePath.h"
#include "core/Folders.h"
#include "sorting/EditorMarkers.h"
#include "store/Database.h"
#include "store/SortingRule.h"

#include <chrono>
#include <filesystem>

#ifndef Q_OS_WIN
#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

SortPlanner::SortPlanner(const SortSettings &settings)
    : remote_quiet_ms(settings.remote_quiet_ms)
    , unfinished(settings.ignore_patterns)
{ }

SortPlanner::FileState SortPlanner::state_of(const Path &path)
{
    FileState state;
#ifdef Q_OS_WIN
    const fs::path native = path.fs();
    std::error_code failure;
    const fs::file_status status = fs::status(native, failure);
    state.exists = fs::exists(status) || fs::exists(fs::symlink_status(native, failure));
    state.regular = fs::is_regular_file(status);
    if (state.regular) {
        state.size = qint64(fs::file_size(native, failure));
        state.modified = qint64(fs::last_write_time(native, failure).time_since_epoch().count());
        state.changed = state.modified;  // the standard library knows no other time
    }
#else
    // One call where a sort pass over many files makes it for each.
    const QByteArray native = path.native();
    struct stat status;
    if (::stat(native.constData(), &status) != 0) {
        state.exists = errno != ENOENT || ::lstat(native.constData(), &status) == 0;  // a dangling link
        return state;
    }
    state.exists = true;
    state.regular = S_ISREG(status.st_mode);
    state.size = qint64(status.st_size);
    state.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    state.changed = qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
#endif
    return state;
}

qint64 SortPlanner::ms_since(qint64 file_time)
{
#ifdef Q_OS_WIN
    const auto now = fs::file_time_type::clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - fs::file_time_type::duration(file_time)).count();
#else
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (qint64(now.tv_sec) * 1000000000 + now.tv_nsec - file_time) / 1000000;
#endif
}

SafeMove::FileSystem SortPlanner::file_system(const Path &folder)
{
    const auto known = file_systems.constFind(folder);
    if (known != file_systems.constEnd())
        return known.value();
    const SafeMove::FileSystem found = SafeMove::file_system_of(folder.fs());
    if (found != SafeMove::FileSystem::Unknown)
        file_systems.insert(folder, found);
    return found;
}

SortPlanner::HoldBack SortPlanner::hold_back(const Path &path, const FileState &file, int checks,
                                             const FolderListing *neighbours)
{
    if (!file.exists)
        return HoldBack::Gone;
    if (!file.regular)
        return HoldBack::NotRegular;
    if (unfinished.is_unfinished_name(path.file_name()))
        return HoldBack::Unfinished;
    if (neighbours ? unfinished.is_placeholder(path, file.size, *neighbours)
                   : unfinished.is_placeholder(path, file.size))
        return HoldBack::Placeholder;
    if (neighbours ? EditorMarkers::is_open_in_editor(path, *neighbours) : EditorMarkers::is_open_in_editor(path))
        return HoldBack::OpenInEditor;
    if ((checks & Writers) && SafeMove::being_written(path.fs()))
        return HoldBack::Busy;
    if ((checks & RemoteQuiet) && ms_since(file.modified) < remote_quiet_ms
        && file_system(path.parent()) == SafeMove::FileSystem::Remote)
        return HoldBack::RemoteNotQuiet;
    return HoldBack::None;
}

QString SortPlanner::hold_back_text(HoldBack reason, const Path &path) const
{
    switch (reason) {
    case HoldBack::Gone: return QStringLiteral("File %1 is gone; it is not sorted.").arg(path.shown());
    case HoldBack::NotRegular: return QStringLiteral("%1 is not a regular file; it is not sorted.").arg(path.shown());
    case HoldBack::Unfinished:
        return QStringLiteral("File %1 is not finished yet (a partial download or a lock file); it is not sorted.")
            .arg(path.shown());
    case HoldBack::Placeholder:
        return QStringLiteral("File %1 is an empty placeholder for a download in progress; it is not sorted.")
            .arg(path.shown());
    case HoldBack::OpenInEditor:
        return QStringLiteral("File %1 is open in an editor; it is left where it is for now.").arg(path.shown());
    case HoldBack::Busy:
        return QStringLiteral("File %1 is still being written by another program; it is left where it is for now.")
            .arg(path.shown());
    case HoldBack::RemoteNotQuiet:
        return QStringLiteral("File %1 lies on a network or FUSE file system, where another computer may still be "
                              "writing it; it is left where it is until it has been unchanged for %2 s.")
            .arg(path.shown())
            .arg(remote_quiet_ms / 1000);
    case HoldBack::None: break;
    }
    return QString();
}

FileFacts SortPlanner::facts_of(const Path &path, const FileState &state)
{
    return FileFacts::of(path, state.size, state.modified, state.changed);
}

SortDecision SortPlanner::decide(const FileFacts &file)
{
    SortDecision decision;
    const Path &src_path = file.path;
    decision.trace = matcher.match(enabled_rules(), file);
    for (const MatchTrace::Tried &tried : qAsConst(decision.trace.tried)) {
        for (const MatchTrace::Test &test : tried.tests) {
            if (!test.error.isEmpty())
                decision.keyword_errors << QStringLiteral("Regex error with keyword %1 for file %2: %3")
                                               .arg(tried.rule.keyword, src_path.shown(), test.error);
        }
    }
    const SortRule *match = decision.trace.deciding_rule();
    if (!match)
        return decision;

    decision.rule = *match;
    const QString &destination = match->destination;
    // A relative path would be taken from the program's working folder, which the user never chose.
    if (!destination.isEmpty() && !FilePath::is_absolute(destination)) {
        decision.verdict = SortDecision::Verdict::RelativeDestination;
        return decision;
    }
    const Path destination_path = Path::from_text(destination);
    std::error_code failure;
    decision.creates_destination = !fs::exists(destination_path.fs(), failure);
    if (decision.creates_destination) {
        if (destination.isEmpty()) {
            decision.destination_problem = QStringLiteral("The rule names no destination folder");
        } else {
            // The nearest existing folder above it must be a folder for the rest to be made in it.
            const Path existing = Folders::outermost_missing(destination_path).parent();
            if (fs::exists(existing.fs(), failure) && !fs::is_directory(existing.fs(), failure))
                decision.destination_problem = QStringLiteral("%1 is not a folder").arg(existing.shown());
        }
    } else if (is_same_folder(destination, src_path.parent())) {
        // Moving a file into the folder it lies in would only rename it, again at every change. A
        // file that a rule brought from another watch folder stays here for the same reason.
        decision.verdict = SortDecision::Verdict::OwnFolder;
        return decision;
    }
    decision.verdict = SortDecision::Verdict::Move;
    decision.target = free_target(destination_path, src_path.file_name(), &decision.target_problem);
    return decision;
}

void SortPlanner::claim(const Path &target)
{
    claimed.insert(claim_key(target));
}

void SortPlanner::release_claims()
{
    claimed.clear();
}

bool SortPlanner::is_same_folder(const QString &destination, const Path &folder)
{
    auto known = destinations.constFind(qMakePair(destination, folder));
    if (known == destinations.constEnd()) {
        std::error_code failure;
        const bool same = fs::equivalent(FilePath::to_fs(destination), folder.fs(), failure);
        known = destinations.insert(qMakePair(destination, folder), same);
    }
    return known.value();
}

// A path at which nothing lies is free; one the file system can't look up (a name too long, no
// access) or, on Windows, a name that the system can't keep as it is, is neither free nor taken.
SafeMove::Place SortPlanner::place_of(const Path &path, QString *error) const
{
    if (claimed.contains(claim_key(path)))
        return SafeMove::Place::Taken;
    std::string failure;
    const SafeMove::Place place = SafeMove::place_of(path.fs(), &failure);
    if (place == SafeMove::Place::Unknown)
        *error = QString::fromStdString(failure);
    return place;
}

// Windows compares names without regard to case, so a claimed name is taken in any case.
Path SortPlanner::claim_key(const Path &path)
{
#ifdef Q_OS_WIN
    return Path::from_text(path.text().toCaseFolded());
#else
    return path;
#endif
}

// The target in `destination` if nothing lies there, else the first free "{base}_{i}{extension}".
// A name that would exceed the file system's limit on names is shortened, whole characters at a
// time: its base, or, where the extension leaves no room for the base, the name as a whole, from
// the extension's end, keeping the start and the counter. When a candidate can't be looked up,
// it is returned with the reason in `problem`.
Path SortPlanner::free_target(const Path &destination, const Path &file_name, QString *problem) const
{
    const Path target = destination.join(file_name);
    if (place_of(target, problem) != SafeMove::Place::Taken)
        return target;
    // The name is taken: the rarer road works on its text.
    const QString name_text = file_name.text();
    const int dot = FilePath::extension_dot(name_text);
    const QString base = dot < 0 ? name_text : name_text.left(dot);
    const QString extension = dot < 0 ? QString() : name_text.mid(dot);
    const int limit = SafeMove::name_limit(destination.fs());
    for (qint64 i = 1;; ++i) {
        const QString counter = QLatin1Char('_') + QString::number(i);
        QString name = base + counter + extension;
        if (FilePath::name_length(name) > limit) {
            const QString kept = FilePath::shortened(base, limit - FilePath::name_length(counter + extension));
            if (!kept.isEmpty())
                name = kept + counter + extension;
            else
                name = FilePath::shortened(
                    FilePath::shortened(base, limit - FilePath::name_length(counter)) + counter + extension, limit);
        }
        const Path candidate = destination.join(Path::from_text(name));
        if (place_of(candidate, problem) != SafeMove::Place::Taken)
            return candidate;
    }
}

// The rules as they stand for this file. They are read again whenever another connection (the
// rule commands on the GUI thread) has committed since the last read, so every change to them
// takes effect from the next file on; the sorting never writes rules itself. The version is kept
// only once a read has succeeded, so that a failed read is made again for the next file.
const QVector<SortRule> &SortPlanner::enabled_rules()
{
    const int version = Database::data_version();
    if (!rules_version || *rules_version != version) {
        QVector<SortRule> read;
        for (const SortingRule &rule : SortingRule::enabled_by_priority())
            read.append(SortRule{rule.id, rule.keyword, rule.file_type, rule.destination, rule.enabled, rule.priority});
        rules = read;
        rules_version = version;
    }
    return rules;
}
