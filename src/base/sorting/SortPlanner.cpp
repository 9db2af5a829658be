#include "sorting/SortPlanner.h"

#include "SafeMove.h"
#include "core/Config.h"
#include "core/FilePath.h"
#include "core/Locations.h"
#include "sorting/EditorMarkers.h"
#include "store/Database.h"

#include <filesystem>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using FilePath::shown;

SortPlanner::SortPlanner()
    : unfinished(Config::instance().ignore_patterns())
{ }

SortPlanner::FileState SortPlanner::state_of(const QString &path)
{
    FileState state;
#ifdef Q_OS_WIN
    const fs::path native = FilePath::to_fs(path);
    std::error_code failure;
    const fs::file_status status = fs::status(native, failure);
    state.exists = fs::exists(status) || fs::exists(fs::symlink_status(native, failure));
    state.regular = fs::is_regular_file(status);
    if (state.regular) {
        state.size = qint64(fs::file_size(native, failure));
        state.modified = qint64(fs::last_write_time(native, failure).time_since_epoch().count());
    }
#else
    // One call where a sort pass over many files makes it for each.
    const QByteArray native = FilePath::to_native(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0) {
        state.exists = errno != ENOENT || ::lstat(native.constData(), &status) == 0;  // a dangling link
        return state;
    }
    state.exists = true;
    state.regular = S_ISREG(status.st_mode);
    state.size = qint64(status.st_size);
    state.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#endif
    return state;
}

SortPlanner::HoldBack SortPlanner::hold_back(const QString &path, const FileState &file, bool ask_writers) const
{
    if (!file.exists)
        return HoldBack::Gone;
    if (!file.regular)
        return HoldBack::NotRegular;
    if (unfinished.is_unfinished_name(FilePath::file_name(path)))
        return HoldBack::Unfinished;
    if (unfinished.is_placeholder(path, file.size))
        return HoldBack::Placeholder;
    if (EditorMarkers::is_open_in_editor(path))
        return HoldBack::OpenInEditor;
    if (ask_writers && SafeMove::being_written(FilePath::to_fs(path)))
        return HoldBack::Busy;
    return HoldBack::None;
}

QString SortPlanner::hold_back_text(HoldBack reason, const QString &path) const
{
    switch (reason) {
    case HoldBack::Gone: return QStringLiteral("File %1 is gone; it is not sorted.").arg(shown(path));
    case HoldBack::NotRegular: return QStringLiteral("%1 is not a regular file; it is not sorted.").arg(shown(path));
    case HoldBack::Unfinished:
        return QStringLiteral("File %1 is not finished yet (a partial download or a lock file); it is not sorted.")
            .arg(shown(path));
    case HoldBack::Placeholder:
        return QStringLiteral("File %1 is an empty placeholder for a download in progress; it is not sorted.")
            .arg(shown(path));
    case HoldBack::OpenInEditor:
        return QStringLiteral("File %1 is open in an editor; it is left where it is for now.").arg(shown(path));
    case HoldBack::Busy:
        return QStringLiteral("File %1 is still being written by another program; it is left where it is for now.")
            .arg(shown(path));
    case HoldBack::None: break;
    }
    return QString();
}

SortDecision SortPlanner::decide(const QString &src_path)
{
    SortDecision decision;
    const QString file_name = FilePath::file_name(src_path);
    // Names and keywords are compared in one Unicode form: some file systems and archive tools
    // store "é" as "e" and a combining accent.
    const QString file_extension = FilePath::extension(file_name.normalized(QString::NormalizationForm_C));
    const QByteArray subject = Keyword::subject(file_name);

    const SortingRule *match = nullptr;
    for (const SortingRule &rule : enabled_rules()) {
        const Keyword *keyword = nullptr;
        if (rule.keyword != QLatin1String("*")) {
            keyword = &compiled(rule.keyword);
            if (!keyword->is_valid()) {
                decision.keyword_errors << QStringLiteral("Regex error with keyword %1 for file %2: %3")
                                               .arg(rule.keyword, shown(src_path), keyword->error());
                continue;
            }
        }
        if (rule.file_type != file_extension && rule.file_type != QLatin1String("all"))
            continue;
        // The name is searched only once the cheaper type test has passed.
        if (keyword) {
            QString error;
            const Keyword::Outcome found = keyword->search(subject, &error);
            if (found == Keyword::Outcome::Error)
                decision.keyword_errors << QStringLiteral("Regex error with keyword %1 for file %2: %3")
                                               .arg(rule.keyword, shown(src_path), error);
            if (found != Keyword::Outcome::Match)
                continue;
        }
        match = &rule;
        break;
    }
    if (!match)
        return decision;

    decision.rule = *match;
    const QString &destination = match->destination;
    // A relative path would be taken from the program's working folder, which the user never chose.
    if (!destination.isEmpty() && !FilePath::is_absolute(destination)) {
        decision.verdict = SortDecision::Verdict::RelativeDestination;
        return decision;
    }
    std::error_code failure;
    decision.creates_destination = !fs::exists(FilePath::to_fs(destination), failure);
    if (decision.creates_destination) {
        if (destination.isEmpty()) {
            decision.destination_problem = QStringLiteral("The rule names no destination folder");
        } else {
            // The nearest existing folder above it must be a folder for the rest to be made in it.
            fs::path existing = FilePath::to_fs(destination).parent_path();
            while (!existing.empty() && !fs::exists(existing, failure) && existing != existing.parent_path())
                existing = existing.parent_path();
            if (fs::exists(existing, failure) && !fs::is_directory(existing, failure))
                decision.destination_problem =
                    QStringLiteral("%1 is not a folder").arg(shown(FilePath::from_fs(existing)));
        }
    } else if (is_same_folder(destination, FilePath::parent_of(src_path))) {
        // Moving a file into the folder it lies in would only rename it, again at every change. A
        // file that a rule brought from another watch folder stays here for the same reason.
        decision.verdict = SortDecision::Verdict::OwnFolder;
        return decision;
    }
    decision.verdict = SortDecision::Verdict::Move;
    decision.target = free_target(destination, file_name, &decision.target_problem);
    return decision;
}

void SortPlanner::claim(const QString &target)
{
    claimed.insert(claim_key(target));
}

void SortPlanner::release_claims()
{
    claimed.clear();
}

bool SortPlanner::is_same_folder(const QString &destination, const QString &folder)
{
    auto known = destinations.constFind(qMakePair(destination, folder));
    if (known == destinations.constEnd()) {
        std::error_code failure;
        const bool same = fs::equivalent(FilePath::to_fs(destination), FilePath::to_fs(folder), failure);
        known = destinations.insert(qMakePair(destination, folder), same);
    }
    return known.value();
}

// A path at which nothing lies is free; one the file system can't look up (a name too long, no
// access) or, on Windows, a name that the system can't keep as it is, is neither free nor taken.
SafeMove::Place SortPlanner::place_of(const QString &path, QString *error) const
{
    if (claimed.contains(claim_key(path)))
        return SafeMove::Place::Taken;
    std::string failure;
    const SafeMove::Place place = SafeMove::place_of(FilePath::to_fs(path), &failure);
    if (place == SafeMove::Place::Unknown)
        *error = QString::fromStdString(failure);
    return place;
}

// Windows compares names without regard to case, so a claimed name is taken in any case.
QString SortPlanner::claim_key(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toCaseFolded();
#else
    return path;
#endif
}

// The target in `destination` if nothing lies there, else the first free "{base}_{i}{extension}".
// A name that would exceed the file system's limit on names is shortened, whole characters at a
// time: its base, or, where the extension leaves no room for the base, the name as a whole, from
// the extension's end, keeping the start and the counter. When a candidate can't be looked up,
// it is returned with the reason in `problem`.
QString SortPlanner::free_target(const QString &destination, const QString &file_name, QString *problem) const
{
    const QString target = Locations::join(destination, file_name);
    if (place_of(target, problem) != SafeMove::Place::Taken)
        return target;
    const int dot = FilePath::extension_dot(file_name);
    const QString base = dot < 0 ? file_name : file_name.left(dot);
    const QString extension = dot < 0 ? QString() : file_name.mid(dot);
    const int limit = SafeMove::name_limit(FilePath::to_fs(destination));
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
        const QString candidate = Locations::join(destination, name);
        if (place_of(candidate, problem) != SafeMove::Place::Taken)
            return candidate;
    }
}

// The rules as they stand for this file. They are read again whenever another connection (the
// rule commands on the GUI thread) has committed since the last read, so every change to them
// takes effect from the next file on; the sorting never writes rules itself. The version is kept
// only once a read has succeeded, so that a failed read is made again for the next file.
const QVector<SortingRule> &SortPlanner::enabled_rules()
{
    const int version = Database::data_version();
    if (!rules_version || *rules_version != version) {
        rules = SortingRule::enabled_by_priority();
        rules_version = version;
    }
    return rules;
}

const Keyword &SortPlanner::compiled(const QString &keyword)
{
    std::unique_ptr<Keyword> &found = keywords[keyword];
    if (!found)
        found = std::make_unique<Keyword>(keyword);
    return *found;
}
