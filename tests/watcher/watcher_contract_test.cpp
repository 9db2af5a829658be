// Checks the platform's FileSystemWatcher backend against a real temporary folder. Built natively
// against the inotify backend and, cross-compiled, against the ReadDirectoryChangesW backend under Wine.
#include "../support/UnderWine.h"
#include "FileSystemWatcher.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Separator that join() puts between folder and name. The tests compare reported paths with join()
// results as exact strings, so a reported path only matches when the backend builds it with this
// same separator.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Wine's server follows a folder by its inotify watch and keeps the folder's old name: a renamed
// subfolder's changes carry the old path, a subfolder moved away stays reported, and a watched
// folder deleted while open lives on until its last handle closes. Windows itself does none of
// this; under_wine() tells the two apart.

// How long one expected notification may take to arrive; nothing is measured against it.
constexpr auto kPatience = std::chrono::seconds(20);

using Match = std::function<bool(const FileSystemEvent &)>;

// Builds a child path by plain concatenation with no normalising: join("/tmp/w", "a.txt") gives
// "/tmp/w/a.txt", and a folder that already ends in a separator would get a doubled one.
std::string join(const std::string &folder, const std::string &name)
{
    return folder + kSeparator + name;
}

// Paths stay UTF-8 std::string throughout. u8path turns them into a filesystem path so non-ASCII
// names reach the system intact, also on Windows, where the native form is wide.
fs::path native(const std::string &path)
{
    return fs::u8path(path);
}

// Replaces the file's content. The flush result is checked so that a file that could not be opened
// or written raises an error instead of leaving a test waiting for a notification that never
// comes.
void write_file(const std::string &path, const std::string &content)
{
    std::ofstream file(native(path), std::ios::binary);
    file << content;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

// Append mode keeps the existing content and only adds to it, so a test can cause a modification
// without a creation.
void append_file(const std::string &path, const std::string &content)
{
    std::ofstream file(native(path), std::ios::binary | std::ios::app);
    file << content;
    if (!file.flush())
        throw std::runtime_error("cannot append to " + path);
}

// fs::rename throws filesystem_error on failure, and check() turns that into the test's failure
// message.
void move_path(const std::string &from, const std::string &to)
{
    fs::rename(native(from), native(to));
}

// Returns a predicate on the type word, the source and the destination. The lambda captures
// copies, so it stays valid after the arguments are gone. With dest left empty it only matches
// events whose dest_path is empty too; for a move in from outside, src is passed as "" instead.
Match event(const std::string &type, const std::string &src, const std::string &dest = {})
{
    return [=](const FileSystemEvent &e) {
        return FileSystemEvent::word(e.event_type) == type && e.src_path == src && e.dest_path == dest;
    };
}

// Narrows event() to entries not flagged as directories.
Match file_event(const std::string &type, const std::string &src, const std::string &dest = {})
{
    const Match same = event(type, src, dest);
    return [=](const FileSystemEvent &e) { return same(e) && !e.is_directory; };
}

// Narrows event() to entries flagged as directories.
Match folder_event(const std::string &type, const std::string &src, const std::string &dest = {})
{
    const Match same = event(type, src, dest);
    return [=](const FileSystemEvent &e) { return same(e) && e.is_directory; };
}

// Accepts either form of one change, for platforms that word it differently; both predicates are
// copied into the result.
Match either(const Match &first, const Match &second)
{
    return [=](const FileSystemEvent &e) { return first(e) || second(e); };
}

// One-line form used in failure messages, e.g. moved 'a' -> 'b' (folder); the destination is shown
// only for moves.
std::string text(const FileSystemEvent &e)
{
    std::string line = FileSystemEvent::word(e.event_type) + (" '" + e.src_path + "'");
    if (e.event_type == FileSystemEvent::Type::Moved)
        line += " -> '" + e.dest_path + "'";
    return line + (e.is_directory ? " (folder)" : "");
}

// Collects what a watcher reports, on the watcher's thread, and lets the test wait for it. It can
// also hold the watcher's thread inside the callback, to let the notification queue fill up.
class Recorder
{
public:
    // The callback captures this, so each recorder must outlive every watcher that uses it. In the
    // tests each Recorder is declared before its watcher and is therefore destroyed after it.
    FileSystemWatcher::EventCallback events()
    {
        return [this](const FileSystemEvent &e) { record(e); };
    }

    // Counts overflows under the same mutex and wakes every waiter, so wait_for_overflow() sees
    // the new count.
    FileSystemWatcher::OverflowCallback overflows()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++overflows_;
            changed_.notify_all();
        };
    }

    // Current event count, taken before causing a change. Passing it as `from` makes a wait ignore
    // earlier events; events are only ever appended, so a mark stays a valid index.
    size_t mark()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.size();
    }

    // The index of the first event from `from` on that matches, or -1 when none came in time.
    long wait_for(size_t from, const Match &match)
    {
        // The predicate rescans from `from` on each wakeup while holding the lock, so an event
        // recorded before the wait began is found too. On timeout, found stays -1.
        std::unique_lock<std::mutex> lock(mutex_);
        long found = -1;
        changed_.wait_for(lock, kPatience, [&] {
            for (size_t i = from; i < events_.size(); ++i) {
                if (match(events_[i])) {
                    found = long(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // True once at least one overflow has been counted, including one counted before the call;
    // false after kPatience.
    bool wait_for_overflow()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [this] { return overflows_ > 0; });
    }

    // Copy of the events from `from` on, taken under the lock while the watcher's thread may keep
    // appending; `from` must not exceed the current count.
    std::vector<FileSystemEvent> since(size_t from)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return {events_.begin() + long(from), events_.end()};
    }

    // Failure text that lists everything reported since `from`, so a wrong path or type shows up
    // next to the expectation.
    std::string missing(const std::string &what, size_t from)
    {
        std::string message = "no " + what + " was reported; reported:";
        for (const FileSystemEvent &e : since(from))
            message += "\n    " + text(e);
        return message;
    }

    // Makes record() block the watcher's thread on the first event whose src_path equals path; it
    // must be set before that event is caused.
    void hold_at(const std::string &path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_path_ = path;
    }

    // Returns true once the callback is blocked. record() notifies before it sets held_, but this
    // waiter can only retake the mutex after record() releases it in its own wait, and by then
    // held_ is true.
    bool wait_until_held()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [this] { return held_; });
    }

    // Unblocks the held callback. released_ is never reset, so later events with the hold path
    // pass straight through; every hold must be released, or the watcher's thread stays blocked.
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    // Runs on the watcher's thread. The event is stored and waiters are woken before any hold, so
    // a test also sees the event that triggered the hold.
    void record(const FileSystemEvent &e)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        events_.push_back(e);
        changed_.notify_all();
        // While the callback is blocked here the watcher delivers nothing more, so changes pile up
        // in the backend's queue.
        if (!hold_path_.empty() && e.src_path == hold_path_) {
            held_ = true;
            changed_.wait(lock, [this] { return released_; });
        }
    }

    // Guards every field below. The one condition variable serves all the waits: events,
    // overflows, holding and release.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FileSystemEvent> events_;
    // Number of overflow callbacks received so far.
    int overflows_ = 0;
    // Empty means that no event is held.
    std::string hold_path_;
    bool held_ = false;
    bool released_ = false;
};

// One expected notification: empty when it came, otherwise what went wrong.
std::string expect(Recorder &recorder, size_t from, const std::string &what, const Match &match)
{
    // Returns an empty string when a match came within kPatience.
    return recorder.wait_for(from, match) >= 0 ? std::string() : recorder.missing(what, from);
}

// The same, for a change the platforms word differently: shows which form came.
std::string expect_and_show(Recorder &recorder, size_t from, const std::string &what, const Match &match)
{
    // found indexes the matching event itself, so since(found).front() is that event. It is
    // printed to show which of the accepted forms arrived.
    const long found = recorder.wait_for(from, match);
    if (found < 0)
        return recorder.missing(what, from);
    std::printf("    reported: %s\n", text(recorder.since(size_t(found)).front()).c_str());
    return {};
}

// A new folder under the system temp directory, named with a random number so separate runs do not
// share state; main removes it at the end.
fs::path fresh_base()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path() / ("pindle-watcher-test-" + std::to_string(random()));
    fs::create_directories(base);
    return base;
}

// Starts the watcher and adds the folders; empty when all went well, otherwise the reason.
std::string start_watching(FileSystemWatcher &watcher, Recorder &recorder, const std::vector<std::string> &folders)
{
    std::string reason;
    // Both recorder callbacks go to start(). The loop stops at the first folder that fails, so the
    // folders after it are not added.
    if (!watcher.start(recorder.events(), recorder.overflows(), &reason))
        return "start failed: " + reason;
    for (const std::string &folder : folders) {
        if (!watcher.add_folder(folder, &reason))
            return "adding " + folder + " failed: " + reason;
    }
    return {};
}

// Number of notifications the backend may hold before it loses some. On Linux this is inotify's
// max_queued_events setting, or 16384 when that cannot be read.
size_t queue_limit()
{
#ifdef __linux__
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    size_t events = 0;
    if (limit >> events)
        return events;
    return 16384;
#else
    return 16384;  // records of 24 bytes or more: well beyond two 64 KiB change buffers
#endif
}

}  // namespace

int main()
{
#ifdef _WIN32
    // Binary mode stops the C runtime from turning each \n into \r\n, so the output keeps the same
    // line endings as the native build.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int passed = 0;
    int failed = 0;
    const bool wine = under_wine();
    // Runs one test body: an empty string passes, while text or an exception fails. Tests flagged
    // differs_under_wine are skipped under Wine and counted neither way. Flushing after each line
    // keeps the log complete if a later test hangs or crashes.
    auto check = [&](const char *name, const std::function<std::string()> &body, bool differs_under_wine = false) {
        if (wine && differs_under_wine) {
            std::printf("SKIP %s: Wine reports this differently from Windows\n", name);
            return;
        }
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception &e) {
            failure = std::string("exception: ") + e.what();
        }
        if (failure.empty()) {
            ++passed;
            std::printf("PASS %s\n", name);
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", name, failure.c_str());
        }
        std::fflush(stdout);
    };

    // base/watched is watched by the shared watcher, and base/outside is used for moves in and
    // out. existing.txt and kept/inner are made before watching starts, so their creation is never
    // expected.
    const fs::path base = fresh_base();
    const std::string root = (base / "watched").u8string();
    const std::string outside = (base / "outside").u8string();
    fs::create_directories(native(root));
    fs::create_directories(native(outside));
    write_file(join(root, "existing.txt"), "old");
    fs::create_directories(native(join(join(root, "kept"), "inner")));

    // Each path gets its own throwaway watcher, so the shared watcher made below is unaffected.
    check("adding a missing folder or a file fails with a reason", [&]() -> std::string {
        for (const std::string &path : {join(root, "missing"), join(root, "existing.txt")}) {
            Recorder recorder;
            auto watcher = FileSystemWatcher::create();
            std::string error = start_watching(*watcher, recorder, {});
            if (!error.empty())
                return error;
            if (watcher->add_folder(path, &error))
                return "add_folder() succeeded for " + path;
            // The reason must contain the path and at least three more characters: for a
            // 20-character path, an error of 22 characters or fewer fails.
            if (error.find(path) == std::string::npos || error.size() <= path.size() + 2)
                return "the reason does not name the folder and the cause: '" + error + "'";
            std::printf("    reason: %s\n", error.c_str());
        }
        return {};
    });

    // The tests on this shared watcher run in order and build on each other: new.txt is renamed to
    // renamed.txt, renamed.txt is moved out, and in.txt is moved in and then deleted, so
    // reordering them breaks later ones.
    Recorder recorder;
    std::unique_ptr<FileSystemWatcher> watcher = FileSystemWatcher::create();
    const std::string error = start_watching(*watcher, recorder, {root});
    // None of the following tests can run without the shared watcher, so main ends here with one
    // failure.
    if (!error.empty()) {
        std::printf("FAIL start on %s: %s\n0 passed, 1 failed\n", root.c_str(), error.c_str());
        return 1;
    }

    check("a new file is reported created, then modified by its write", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string path = join(root, "new.txt");
        write_file(path, "hello");
        // The modification must come after the creation: the search for it starts one past the
        // index of the created event.
        const long created = recorder.wait_for(from, file_event("created", path));
        if (created < 0)
            return recorder.missing("created " + path, from);
        return expect(recorder, size_t(created) + 1, "modified " + path + " after its creation",
                      file_event("modified", path));
    });

    check("a write to an existing file is reported modified", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string path = join(root, "existing.txt");
        append_file(path, " and new");
        return expect(recorder, from, "modified " + path, file_event("modified", path));
    });

    check("a rename within the folder is one moved event with both paths", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string old_path = join(root, "new.txt");
        const std::string new_path = join(root, "renamed.txt");
        // new.txt was made by the first test; this rename moves it to renamed.txt for the move-out
        // test.
        move_path(old_path, new_path);
        return expect(recorder, from, "moved " + old_path + " -> " + new_path, file_event("moved", old_path, new_path));
    });

    check("a file moved in from outside is moved with an empty source", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string path = join(root, "in.txt");
        write_file(join(outside, "in.txt"), "from outside");
        move_path(join(outside, "in.txt"), path);
        // The expected form has an empty source and the arrival as its destination.
        Match match = file_event("moved", "", path);
        if (kWindows)  // Windows itself reports an arrival from another folder as an addition
            match = either(match, file_event("created", path));
        return expect_and_show(recorder, from, "moved '' -> " + path, match);
    });

    check("a file moved out of the folder is moved with an empty destination", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string path = join(root, "renamed.txt");
        move_path(path, join(outside, "out.txt"));
        Match match = file_event("moved", path);
        if (kWindows)  // and a departure as a removal
            match = either(match, event("deleted", path));
        return expect_and_show(recorder, from, "moved " + path + " -> ''", match);
    });

    check("a deleted file is reported deleted", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string path = join(root, "in.txt");
        // in.txt is the file moved in from outside two tests earlier.
        fs::remove(native(path));
        return expect(recorder, from, "deleted " + path, event("deleted", path));
    });

    check("a deleted folder is reported deleted as a folder, and so is a folder inside it", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string folder = join(root, "kept");
        const std::string inner = join(folder, "inner");
        // remove_all deletes both folders, and both must be reported flagged as folders. Each wait
        // starts at the same mark, so the order of the two reports does not matter.
        fs::remove_all(native(folder));
        std::string failure = expect(recorder, from, "deleted folder " + inner, folder_event("deleted", inner));
        if (failure.empty())
            failure = expect(recorder, from, "deleted folder " + folder, folder_event("deleted", folder));
        return failure;
    });

    check("a folder moved out of the folder is reported as a folder", [&]() -> std::string {
        const std::string folder = join(root, "leaving");
        size_t from = recorder.mark();
        fs::create_directory(native(folder));
        // The creation is awaited first, so the folder is known to the watcher before it leaves.
        std::string failure = expect(recorder, from, "created folder " + folder, folder_event("created", folder));
        if (!failure.empty())
            return failure;
        from = recorder.mark();
        move_path(folder, join(outside, "leaving"));
        Match match = folder_event("moved", folder);
        if (kWindows)
            match = either(match, folder_event("deleted", folder));
        return expect_and_show(recorder, from, "moved folder " + folder + " -> ''", match);
    });

    check("a file with a non-ASCII name carries its UTF-8 path", [&]() -> std::string {
        const size_t from = recorder.mark();
        // The u8 literal makes the name UTF-8 bytes, which are compared byte for byte with the
        // reported src_path.
        const std::string path = join(root, u8"Bericht-\u00e4\u00df\u20ac.txt");
        write_file(path, "umlauts");
        return expect(recorder, from, "created " + path, file_event("created", path));
    });

    // Everything is made in quick succession before any waiting, so the new subfolders and their
    // files must be reported even when they appear right after their folder. All three waits start
    // from the same mark, so the order of the reports is free.
    check("a new subfolder and the files written into it at once are reported", [&]() -> std::string {
        const size_t from = recorder.mark();
        const std::string folder = join(root, "sub");
        const std::string nested = join(join(root, "deep"), "er");
        fs::create_directory(native(folder));
        write_file(join(folder, "inner.txt"), "x");
        fs::create_directories(native(nested));
        write_file(join(nested, "nested.txt"), "y");
        const Match folder_created = [&](const FileSystemEvent &e) {
            return event("created", folder)(e) && e.is_directory;
        };
        std::string failure = expect(recorder, from, "created folder " + folder, folder_created);
        if (failure.empty())
            failure = expect(recorder, from, "created " + join(folder, "inner.txt"),
                             file_event("created", join(folder, "inner.txt")));
        if (failure.empty())
            failure = expect(recorder, from, "created " + join(nested, "nested.txt"),
                             file_event("created", join(nested, "nested.txt")));
        return failure;
    });

    check(
        "a renamed subfolder reports later changes under its new name",
        [&]() -> std::string {
            const std::string old_folder = join(root, "before");
            const std::string new_folder = join(root, "after");
            // Each step takes a new mark, so each expectation only sees the events after the step
            // before it.
            size_t from = recorder.mark();
            fs::create_directory(native(old_folder));
            std::string failure = expect(recorder, from, "created " + old_folder, event("created", old_folder));
            if (!failure.empty())
                return failure;
            from = recorder.mark();
            move_path(old_folder, new_folder);
            failure = expect(recorder, from, "moved " + old_folder + " -> " + new_folder,
                             event("moved", old_folder, new_folder));
            if (!failure.empty())
                return failure;
            from = recorder.mark();
            write_file(join(new_folder, "later.txt"), "z");
            return expect(recorder, from, "created " + join(new_folder, "later.txt"),
                          file_event("created", join(new_folder, "later.txt")));
        },
        true);

    check(
        "a subfolder moved away reports nothing more from inside",
        [&]() -> std::string {
            const std::string folder = join(root, "away");
            size_t from = recorder.mark();
            fs::create_directory(native(folder));
            write_file(join(folder, "first.txt"), "1");
            std::string failure = expect(recorder, from, "created " + join(folder, "first.txt"),
                                         file_event("created", join(folder, "first.txt")));
            if (!failure.empty())
                return failure;
            from = recorder.mark();
            const std::string moved_folder = join(outside, "away");
            move_path(folder, moved_folder);
            // event() is used without the folder flag here, and a removal is also accepted on
            // Windows.
            Match match = event("moved", folder);
            if (kWindows)
                match = either(match, event("deleted", folder));
            failure = expect_and_show(recorder, from, "moved " + folder + " -> ''", match);
            if (!failure.empty())
                return failure;
            // Changes inside the moved folder come before the marker's creation; any report of them would
            // come first, too (inotify keeps watching a moved folder unless its watches are dropped).
            from = recorder.mark();
            write_file(join(moved_folder, "after-move.txt"), "2");
            append_file(join(moved_folder, "first.txt"), "3");
            const std::string marker = join(root, "marker.txt");
            write_file(marker, "m");
            failure = expect(recorder, from, "created " + marker, file_event("created", marker));
            if (!failure.empty())
                return failure;
            // Any path that mentions away after the move fails the test, whatever type it was
            // reported as.
            for (const FileSystemEvent &e : recorder.since(from)) {
                if (e.src_path.find("away") != std::string::npos || e.dest_path.find("away") != std::string::npos)
                    return "reported after the move: " + text(e);
            }
            return {};
        },
        true);

    // A second watcher on the same root, while the shared one still runs. Its recorder is fresh,
    // so waiting from index 0 sees only its own events.
    check("a folder registered with a trailing separator gets no doubled separator", [&]() -> std::string {
        Recorder second;
        auto other = FileSystemWatcher::create();
        const std::string reason = start_watching(*other, second, {root + kSeparator});
        if (!reason.empty())
            return reason;
        const std::string path = join(root, "trailing.txt");
        write_file(path, "t");
        return expect(second, 0, "created " + path, file_event("created", path));
    });

    // stop() must be harmless when the watcher is already stopped, and the same watcher must start
    // again with the same recorder; a start() while it runs must then fail.
    check("stop twice, then start again", [&]() -> std::string {
        watcher->stop();
        watcher->stop();
        const std::string reason = start_watching(*watcher, recorder, {root});
        if (!reason.empty())
            return "restart: " + reason;
        std::string ignored;
        if (watcher->start(recorder.events(), recorder.overflows(), &ignored))
            return "a second start() while running succeeded";
        const size_t from = recorder.mark();
        const std::string path = join(root, "again.txt");
        write_file(path, "a");
        return expect(recorder, from, "created " + path, file_event("created", path));
    });
    // The shared watcher stays stopped from here on; each later test uses its own folder, recorder
    // and watcher.
    watcher->stop();

    check("lost notifications are reported as an overflow", [&]() -> std::string {
        const std::string folder = (base / "flood").u8string();
        fs::create_directory(native(folder));
        Recorder flooded;
        auto flood_watcher = FileSystemWatcher::create();
        const std::string reason = start_watching(*flood_watcher, flooded, {folder});
        if (!reason.empty())
            return reason;
        const std::string gate = join(folder, "gate.txt");
        // The gate file's first event holds the watcher's thread in record(), so the files made
        // below appear while nothing drains the queue.
        flooded.hold_at(gate);
        write_file(gate, "g");
        if (!flooded.wait_until_held()) {
            // Release even when the hold never happened, so a late gate event cannot block the
            // watcher's thread.
            flooded.release();
            return flooded.missing("created " + gate, 0);
        }
        // Each empty file makes two notifications (created, closed after writing) on Linux.
        const size_t files = queue_limit() / 2 + 256;
        for (size_t i = 0; i < files; ++i)
            std::ofstream(native(join(folder, "f" + std::to_string(i))));
        flooded.release();
        std::printf("    %zu files created while the watcher's thread was held\n", files);
        return flooded.wait_for_overflow() ? std::string() : "no overflow was reported";
    });

    check(
        "deleting the watched folder itself is reported",
        [&]() -> std::string {
            const std::string folder = (base / "doomed").u8string();
            fs::create_directories(native(join(folder, "inside")));
            Recorder doomed;
            auto doomed_watcher = FileSystemWatcher::create();
            const std::string reason = start_watching(*doomed_watcher, doomed, {folder});
            if (!reason.empty())
                return reason;
            fs::remove_all(native(folder));
            // The watched folder itself must be reported deleted and flagged as a folder; the
            // recorder is fresh, so the wait starts at index 0.
            const Match root_deleted = [&](const FileSystemEvent &e) {
                return event("deleted", folder)(e) && e.is_directory;
            };
            return expect(doomed, 0, "deleted folder " + folder, root_deleted);
        },
        true);

    check("one watcher on three folders reports each folder's files under that folder", [&]() -> std::string {
        std::vector<std::string> folders;
        for (const char *name : {"first", "second", "third"}) {
            folders.push_back((base / "several" / name).u8string());
            fs::create_directories(native(folders.back()));
        }
        Recorder several;
        auto several_watcher = FileSystemWatcher::create();
        // A failed start leaves failure set, and the loop then breaks before writing anything.
        // Otherwise each folder's file must be reported before the next folder is tried.
        std::string failure = start_watching(*several_watcher, several, folders);
        for (const std::string &folder : folders) {
            if (!failure.empty())
                break;
            const size_t from = several.mark();
            const std::string path = join(folder, "file.txt");
            write_file(path, "x");
            failure = expect(several, from, "created " + path, file_event("created", path));
        }
        return failure;
    });

    check("a folder watched already, under its own name or another, is refused", [&]() -> std::string {
        const std::string folder = (base / "once").u8string();
        fs::create_directories(native(folder));
        Recorder once;
        auto once_watcher = FileSystemWatcher::create();
        std::string failure = start_watching(*once_watcher, once, {folder});
        if (!failure.empty())
            return failure;
        // Both the exact name and the same name with a trailing separator must be refused as the
        // same folder, with a reason that says so.
        for (const std::string &again : {folder, folder + kSeparator}) {
            std::string reason;
            if (once_watcher->add_folder(again, &reason))
                return "adding " + again + " a second time succeeded";
            if (reason.find("watched already") == std::string::npos)
                return "the reason does not say so: '" + reason + "'";
        }
        // Changes are still reported once, under the name first given.
        const std::string path = join(folder, "single.txt");
        write_file(path, "s");
        failure = expect(once, 0, "created " + path, file_event("created", path));
        // Every recorded event must be for single.txt, so a second registration that also reports,
        // or a report under the other spelling, fails the test.
        for (const FileSystemEvent &e : once.since(0)) {
            if (e.src_path != path)
                return "reported besides it: " + text(e);
        }
        return failure;
    });

    check(
        "a watched folder deleted and made again is watched again once added, beside the others",
        [&]() -> std::string {
            const std::string kept = (base / "beside").u8string();
            const std::string folder = (base / "remade").u8string();
            fs::create_directories(native(kept));
            fs::create_directories(native(folder));
            Recorder remade;
            auto remade_watcher = FileSystemWatcher::create();
            std::string failure = start_watching(*remade_watcher, remade, {kept, folder});
            if (!failure.empty())
                return failure;
            fs::remove_all(native(folder));
            // The deletion must be reported before the folder is made again. Re-adding it must
            // then succeed, so the watcher must no longer count the deleted folder as watched.
            failure = expect(remade, 0, "deleted folder " + folder, folder_event("deleted", folder));
            if (!failure.empty())
                return failure;
            fs::create_directories(native(folder));
            std::string reason;
            if (!remade_watcher->add_folder(folder, &reason))
                return "adding it again failed: " + reason;
            size_t from = remade.mark();
            const std::string path = join(folder, "back.txt");
            write_file(path, "b");
            failure = expect(remade, from, "created " + path, file_event("created", path));
            if (!failure.empty())
                return failure;
            from = remade.mark();
            // The folder beside it must still be reported after its neighbour was removed and
            // re-added.
            const std::string other = join(kept, "still.txt");
            write_file(other, "s");
            return expect(remade, from, "created " + other, file_event("created", other));
        },
        true);

    check("a folder watched on its own reports what lies in it and no more", [&]() -> std::string {
        const std::string folder = (base / "flat").u8string();
        const std::string sub = join(folder, "sub");
        fs::create_directories(native(join(sub, "deeper")));
        Recorder flat;
        auto flat_watcher = FileSystemWatcher::create();
        std::string reason;
        if (!flat_watcher->start(flat.events(), flat.overflows(), &reason))
            return "start failed: " + reason;
        // With the third argument false, the test expects only entries directly in the folder to
        // be reported, not those in subfolders.
        if (!flat_watcher->add_folder(folder, &reason, false))
            return "adding " + folder + " failed: " + reason;
        const std::string made = join(folder, "made");
        fs::create_directory(native(made));
        write_file(join(made, "inside.txt"), "i");
        write_file(join(sub, "old.txt"), "o");
        write_file(join(join(sub, "deeper"), "old.txt"), "o");
        // made is a direct child, so its creation must be reported; the files inside it and inside
        // the older sub must not be.
        std::string failure = expect(flat, 0, "created folder " + made, folder_event("created", made));
        // Changes below come before the marker; any report of them would come first, too.
        const std::string marker = join(folder, "marker.txt");
        write_file(marker, "m");
        if (failure.empty())
            failure = expect(flat, 0, "created " + marker, file_event("created", marker));
        // inside.txt and both old.txt files lie below the folder. Only the first such report is
        // kept as the failure.
        for (const FileSystemEvent &e : flat.since(0)) {
            if (failure.empty()
                && (e.src_path.find("inside") != std::string::npos || e.src_path.find("old.txt") != std::string::npos))
                failure = "reported from a subfolder: " + text(e);
        }
        return failure;
    });

    check("a rename from one watched folder into another is one moved event with both paths", [&]() -> std::string {
        const std::string from_folder = (base / "pair" / "from").u8string();
        const std::string to_folder = (base / "pair" / "to").u8string();
        fs::create_directories(native(from_folder));
        fs::create_directories(native(to_folder));
        Recorder pair;
        auto pair_watcher = FileSystemWatcher::create();
        std::string reason;
        if (!pair_watcher->start(pair.events(), pair.overflows(), &reason))
            return "start failed: " + reason;
        for (const std::string &folder : {from_folder, to_folder}) {
            // Both folders are added with false, so the move is seen only through the two direct
            // parents.
            if (!pair_watcher->add_folder(folder, &reason, false))
                return "adding " + folder + " failed: " + reason;
        }
        const std::string old_path = join(from_folder, "invoice.pdf");
        const std::string new_path = join(to_folder, "invoice.pdf");
        write_file(old_path, "pdf");
        std::string failure = expect(pair, 0, "created " + old_path, file_event("created", old_path));
        if (!failure.empty())
            return failure;
        const size_t from = pair.mark();
        move_path(old_path, new_path);
        if (kWindows) {  // two folder handles: a removal from one, an addition to the other
            // Each side accepts either wording. The removal is awaited before the addition, and
            // both waits start at the same mark.
            failure = expect(pair, from, "deleted " + old_path,
                             either(file_event("moved", old_path), event("deleted", old_path)));
            return failure.empty() ? expect(pair, from, "created " + new_path,
                                            either(file_event("created", new_path), file_event("moved", "", new_path)))
                                   : failure;
        }
        // Elsewhere, one watcher on both folders must pair the two halves into a single moved
        // event with both paths.
        return expect(pair, from, "moved " + old_path + " -> " + new_path, file_event("moved", old_path, new_path));
    });

    std::error_code ignored;
    // The error_code overload keeps a cleanup failure from throwing after the tests have run.
    fs::remove_all(base, ignored);
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit status is nonzero when any test failed; skipped tests do not count.
    return failed == 0 ? 0 : 1;
}
