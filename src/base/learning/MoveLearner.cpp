/*
 * Learns sorting rules from files the user moves by hand. start lists the learning folders,
 * watches them and the watch folders, and records the sizes of the files in the watch folders. The
 * watcher's events are posted to this object's thread and handled by on_event. A move within one
 * file system comes as one Moved event and is counted at once. A move across file systems comes as
 * a deletion and a separate arrival, which MovePairing joins while pairing_timer drops what waited
 * too long. Each joined move is checked against Pindle's own moves, counted in the database by
 * extension and by words, and may yield one offer.
 */
#include "learning/MoveLearner.h"

#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "learning/LearningFolders.h"
#include "learning/OwnMoves.h"
#include "learning/RuleCoverage.h"
#include "store/DatabaseError.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// The words of a file's name (without its extension) of at least 3 letters, in lower case.
QStringList words_of(const Path &file)
{
    // Example: Invoice_March-2024.pdf gives invoice and march. The digits and punctuation split
    // the name and are dropped, as are repeated words and words under 3 letters.
    QString name = file.file_name().shown();
    const int dot = FilePath::extension_dot(name);
    // A dot at position 0 does not cut the name, so a name beginning with a dot is not emptied.
    if (dot > 0)
        name.truncate(dot);
    static const QRegularExpression not_letters(QStringLiteral("[^\\p{L}]+"));
    QStringList words;
    for (const QString &word : name.toLower().split(not_letters, Qt::SkipEmptyParts)) {
        if (word.size() >= 3 && !words.contains(word))
            words << word;
    }
    return words;
}

void database_failed(const DatabaseError &error)
{
    DiagnosticLog::error(QStringLiteral("Learning could not use the program database: %1").arg(error.text()));
}

}  // namespace

MoveLearner::MoveLearner(const Clock &clock, QObject *parent)
    : QObject(parent)
    , pairing(clock)
    , clock(clock)
{
    pairing_timer.setSingleShot(true);
    // Once the deadline passes, stale deletions are dropped and the timer is set again for the
    // next one still waiting, or stopped when none is left.
    connect(&pairing_timer, &QTimer::timeout, this, [this] {
        pairing.expire();
        arm_pairing();
    });
}

MoveLearner::~MoveLearner()
{
    stop();
}

bool MoveLearner::start(const QStringList &watch_folders)
{
    // Stopping first drops any old watcher, waiting pairs and sizes, so a second start begins from
    // nothing.
    stop();
    try {
        LearnedPattern::create_table();
        learning = LearningFolders::list(watch_folders);
    } catch (const DatabaseError &error) {
        database_failed(error);
        return false;
    }
    watcher = FileSystemWatcher::create();
    std::string reason;
    const bool started = watcher->start(
        [this](const FileSystemEvent &event) {
            // The callback runs on the watcher's thread. Queuing the event to this object's thread
            // keeps sizes, pairing and the database use on the thread this object lives on.
            QMetaObject::invokeMethod(
                this, [this, event] { on_event(event); }, Qt::QueuedConnection);
        },
        {}, &reason);
    if (!started) {
        watcher.reset();
        DiagnosticLog::error(QStringLiteral("Learning from moves by hand is off: %1")
                                 .arg(FilePath::shown(FilePath::from_native(QByteArray::fromStdString(reason)))));
        return false;
    }
    // A folder that can't be watched is passed over: what goes there is not learned.
    auto watch = [this](const QString &folder, QVector<Path> &paths) {
        std::string failure;
        const QByteArray native = FilePath::to_native(folder);
        if (watcher->add_folder(native.toStdString(), &failure, false))
            paths << Path::from_native(native);
        else
            DiagnosticLog::debug(FilePath::shown(FilePath::from_native(QByteArray::fromStdString(failure))));
    };
    // Each folder's sizes are listed after its watch is added, so a file created in between is
    // caught by its Created event rather than missed.
    for (const QString &folder : watch_folders) {
        watch(folder, watch_paths);
        sizes.list(Path::from_text(folder));
    }
    for (const QString &folder : qAsConst(learning))
        watch(folder, learning_paths);
    DiagnosticLog::debug(QStringLiteral("Learning from moves by hand into %1 folders.").arg(learning_paths.size()));
    return true;
}

void MoveLearner::stop()
{
    if (watcher)
        watcher->stop();  // nothing is posted after it
    watcher.reset();
    pairing_timer.stop();
    pairing.clear();
    sizes = FileSizes();
    watch_paths.clear();
    learning_paths.clear();
}

bool MoveLearner::in_watch_folder(const Path &path) const
{
    // lies_directly_in matches only a folder's own entries, not files in its subfolders.
    return std::any_of(watch_paths.begin(), watch_paths.end(),
                       [&path](const Path &folder) { return path.lies_directly_in(folder); });
}

bool MoveLearner::in_learning_folder(const Path &path) const
{
    return std::any_of(learning_paths.begin(), learning_paths.end(),
                       [&path](const Path &folder) { return path.lies_directly_in(folder); });
}

void MoveLearner::on_event(const FileSystemEvent &event)
{
    if (!watcher || event.is_directory)
        return;  // posted before the learner stopped
    const Path src = Path::from_native(event.src_path);
    switch (event.event_type) {
    // In a watch folder, a new or changed file only refreshes its size for a later deletion. In a
    // learning folder, it is an arrival that may pair with a deletion. Anywhere else it is
    // ignored.
    case FileSystemEvent::Type::Created:
    case FileSystemEvent::Type::Modified:
        if (in_watch_folder(src))
            sizes.look_at(src);
        else if (in_learning_folder(src))
            arrived(src);
        break;
    case FileSystemEvent::Type::Moved: {
        const Path dest = Path::from_native(event.dest_path);
        // A file leaving a watch folder loses its recorded size whether or not the move is
        // counted. An empty src is tested before the folder check.
        const bool from_watch_folder = !src.is_empty() && in_watch_folder(src);
        if (from_watch_folder)
            sizes.take(src);
        // A move into a watch folder only records the new size, even when it came from a learning
        // folder. A move straight from a watch folder into a learning folder is counted at once,
        // with no pairing.
        if (in_watch_folder(dest))
            sizes.look_at(dest);
        else if (from_watch_folder && in_learning_folder(dest))
            counted_move({src, dest});
        else if (in_learning_folder(dest))
            arrived(dest);  // a copy from elsewhere, finished under its own name
        break;
    }
    case FileSystemEvent::Type::Deleted:
        if (in_watch_folder(src)) {
            const qint64 size = sizes.take(src);
            // Without a recorded size a deletion can't be paired, so it is neither waited on nor
            // counted. A size of 0 still takes part, since only -1 means unknown.
            if (size >= 0) {
                if (const auto move = pairing.left(src, size))
                    counted_move(*move);
                arm_pairing();
            }
        }
        break;
    }
}

void MoveLearner::arrived(const Path &path)
{
    std::error_code failure;
    // A file already gone again, or unreadable, is skipped. A file still being copied arrives
    // again with each change and its current size, so only its final size can match the deletion.
    const std::uintmax_t size = std::filesystem::file_size(path.fs(), failure);
    if (failure)
        return;
    if (const auto move = pairing.arrived(path, qint64(size)))
        counted_move(*move);
    arm_pairing();
}

void MoveLearner::arm_pairing()
{
    // Example: a deletion seen at 5000 ms with now at 7000 gives a deadline of 15000 and a wait of
    // 8000 ms. The clamp turns a deadline already past into 0 and keeps the value within int.
    const qint64 deadline = pairing.next_deadline_ms();
    if (deadline == 0)
        pairing_timer.stop();
    else
        pairing_timer.start(int(std::clamp<qint64>(deadline - clock.now_ms(), 0, MovePairing::window_ms)));
}

void MoveLearner::counted_move(const ManualMove &move)
{
    try {
        // Returning here also skips the learned signal, since nothing was counted.
        if (OwnMoves::made_by_pindle(move.source, move.target))
            return;
        const QString destination = FilePath::from_native(move.target.parent().native());
        const QString extension = move.target.extension();
        QVector<LearnedPattern> patterns;
        // A file without an extension is counted only by its words. Each keyword row is given the
        // extension so its mixed flag can be worked out.
        if (!extension.isEmpty())
            patterns << LearnedPattern::count_move(destination, LearnedPattern::Kind::Extension, extension, extension);
        for (const QString &word : words_of(move.target))
            patterns << LearnedPattern::count_move(destination, LearnedPattern::Kind::Keyword, word, extension);
        DiagnosticLog::debug(
            QStringLiteral("Counted a move by hand: %1 to %2").arg(move.source.shown(), move.target.shown()));
        offer_for(move, patterns);
    } catch (const DatabaseError &error) {
        database_failed(error);
    }
    // Also emitted after a database failure, where part of the counting may already have been
    // written.
    emit learned();
}

// One offer at most: by extension when the files share one, else by a word of their names.
void MoveLearner::offer_for(const ManualMove &move, const QVector<LearnedPattern> &patterns)
{
    // Patterns come extension first, then words in the order of the name. So when the extension
    // qualifies, it is offered ahead of any word.
    for (const LearnedPattern &pattern : patterns) {
        if (pattern.state != LearnedPattern::State::Counting || pattern.count < offer_after)
            continue;
        if (pattern.kind == LearnedPattern::Kind::Keyword && !pattern.mixed)
            continue;
        // A pattern the current rules already send to this folder stays Counting and can be
        // offered on a later move if the rules change.
        if (RuleCoverage::sends_there(move.source, pattern.destination))
            continue;
        // Marked Offered before the signal, so the next move of the same pattern offers nothing,
        // whatever the user answers.
        LearnedPattern::set_state(pattern.id, LearnedPattern::State::Offered);
        const LearnedOffer offer{pattern.id, pattern.kind, pattern.pattern, pattern.destination, pattern.count};
        DiagnosticLog::info(offer.log_line());
        emit offered(offer);
        return;
    }
}
