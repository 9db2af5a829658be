// Checks the platform's safe move against real folders and files: built natively against the
// Linux form and, cross-compiled, against the Windows form under Wine. One table of rows; a row
// that this platform or Wine can't show says why and is skipped.
//
// Volumes: on Linux, run as root, the test mounts small file systems of its own (a second volume,
// a full one, a read-only one) in a mount namespace that ends with it. On Windows the three
// folders are the arguments (a drive letter each, "-" for none), as run_under_wine.sh maps them.
#include "../support/UnderWine.h"
#include "SafeMove.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using SafeMove::Outcome;
using SafeMove::Path;
using SafeMove::Place;

namespace {

// Gives a path as UTF-8 text for failure messages and for comparing lengths, so the same bytes are
// printed on both platforms.
std::string shown(const Path &path)
{
    return path.u8string();
}

// The test's own file operations. On Windows they take the "\\?\" form, so that names over 260
// characters and names that Windows treats specially can be made and read.
#ifdef _WIN32
std::wstring literal(const Path &path)
{
    // Forward slashes are turned into backslashes because the "\\?\" form passes the name through
    // without normalising it. For example, "C:/a/b" becomes "\\?\C:\a\b", and a path that already
    // starts with the prefix is returned unchanged.
    std::wstring text = path.native();
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text.rfind(L"\\\\?\\", 0) == 0 ? text : L"\\\\?\\" + text;
}

bool write_file(const Path &path, const std::string &content)
{
    // CREATE_ALWAYS truncates an existing file, so a row can overwrite what an earlier step left
    // behind. A share mode of 0 keeps other openers out until the handle is closed.
    const HANDLE file = CreateFileW(literal(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The write counts only if the call succeeds and every byte is written. CloseHandle runs
    // whatever the result, so the handle is never left open.
    const bool whole =
        WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) && written == content.size();
    return CloseHandle(file) && whole;
}

std::string read_file(const Path &path)
{
    // Sharing read and write lets the file be read while a Writer still holds it open.
    const HANDLE file = CreateFileW(literal(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<unreadable>";
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    // Reads 64 KiB at a time until ReadFile fails or returns zero bytes at the end of the file.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

bool lies_there(const Path &path)
{
    return GetFileAttributesW(literal(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool make_folder(const Path &path)
{
    // A folder that already exists counts as made, so each row can call this again on the same
    // folders.
    return CreateDirectoryW(literal(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::vector<std::string> names_in(const Path &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // The "\*" pattern lists every entry. The "." and ".." entries it returns are dropped below.
    const HANDLE listing = FindFirstFileW((literal(folder) + L"\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(Path(name).u8string());
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    // Sorting makes the list comparable with the sorted expected vectors in left_in_place and
    // moved_whole.
    std::sort(names.begin(), names.end());
    return names;
}

unsigned long long modified(const Path &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(literal(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    // Joins the two 32-bit halves of the FILETIME into one 64-bit count. This is the unit that
    // set_modified and the rows' expected times use on Windows.
    return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32)
        | data.ftLastWriteTime.dwLowDateTime;
}

bool set_modified(const Path &path, unsigned long long time)
{
    // FILE_WRITE_ATTRIBUTES is enough to change times. Sharing everything lets this open succeed
    // alongside other handles.
    const HANDLE file =
        CreateFileW(literal(path).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Splits the 64-bit count back into its low and high DWORDs, the reverse of modified. Only the
    // last-write time is passed, so creation and access times stay as they were.
    const FILETIME when{DWORD(time), DWORD(time >> 32)};
    const bool set = SetFileTime(file, nullptr, nullptr, &when);
    return CloseHandle(file) && set;
}

bool make_read_only(const Path &path)
{
    // Replaces every other attribute with just the read-only bit.
    return SetFileAttributesW(literal(path).c_str(), FILE_ATTRIBUTE_READONLY);
}

bool is_read_only(const Path &path)
{
    const DWORD attributes = GetFileAttributesW(literal(path).c_str());
    // An unreadable path counts as not read-only, not as an error.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Another program's handle: open for writing, sharing reading only.
class Writer
{
public:
    // Shares reading only, so while this handle is open the mover's own attempt to open the file
    // for writing or deleting is refused. That is what the busy row relies on.
    explicit Writer(const Path &path)
        : handle(CreateFileW(literal(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr))
    { }
    ~Writer() { close(); }
    bool is_open() const { return handle != INVALID_HANDLE_VALUE; }
    bool append(const std::string &text)
    {
        DWORD written = 0;
        // Seeks to the end before each write so appended text follows what is already there.
        return SetFilePointer(handle, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER
            && WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    }
    void close()
    {
        if (is_open())
            CloseHandle(handle);
        // Marked closed after closing, so a later close() or the destructor does nothing.
        handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle;
};

void remove_tree(const Path &folder)
{
    for (const std::string &name : names_in(folder)) {
        const Path path = folder / fs::u8path(name);
        const std::wstring text = literal(path);
        // Clears the read-only attribute first, because DeleteFileW refuses a read-only file and
        // the read-only row leaves one behind.
        SetFileAttributesW(text.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesW(text.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            remove_tree(path);
        else
            DeleteFileW(text.c_str());
    }
    // Runs after the contents are gone, because RemoveDirectoryW only removes an empty folder.
    RemoveDirectoryW(literal(folder).c_str());
}
#else
bool write_file(const Path &path, const std::string &content)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    // A short write counts as failure. The descriptor is closed either way.
    const bool whole = ::write(file, content.data(), content.size()) == ssize_t(content.size());
    return ::close(file) == 0 && whole;
}

std::string read_file(const Path &path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return "<unreadable>";
    std::string content;
    char buffer[65536];
    ssize_t got;
    // Stops at end of file (0) or on an error (-1).
    while ((got = ::read(file, buffer, sizeof buffer)) > 0)
        content.append(buffer, size_t(got));
    ::close(file);
    return content;
}

bool lies_there(const Path &path)
{
    struct stat status;
    // lstat reports a path that exists even when it is a symlink whose target is missing.
    return ::lstat(path.c_str(), &status) == 0;
}

bool make_folder(const Path &path)
{
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::vector<std::string> names_in(const Path &folder)
{
    std::vector<std::string> names;
    std::error_code failure;
    // The error code keeps a missing or unreadable folder from throwing; it just gives an empty
    // list. directory_iterator never yields "." or "..", so nothing needs dropping here.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, failure))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned long long modified(const Path &path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    // Whole nanoseconds since the epoch, so a change below one second is still seen. A failed stat
    // returns 0.
    return static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ull + status.st_mtim.tv_nsec;
}

bool set_modified(const Path &path, unsigned long long time)
{
    // UTIME_OMIT leaves the access time alone; only the modification time is set. For example,
    // 1600000000987654321 splits into 1600000000 seconds and 987654321 nanoseconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(time / 1000000000), long(time % 1000000000)}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool make_read_only(const Path &path)
{
    return ::chmod(path.c_str(), 0444) == 0;
}

bool is_read_only(const Path &path)
{
    struct stat status;
    // Masking with 07777 keeps the permission and special bits, and the file counts as read-only
    // only if they are exactly 0444, as make_read_only sets them.
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 07777) == 0444;
}

// Another program's descriptor open for writing. The lease that the mover asks for is refused
// while any descriptor has the file open for writing, this process's own as well.
class Writer
{
public:
    // O_APPEND makes every write land at the current end of the file. A failed open leaves a
    // descriptor of -1, which is_open reports.
    explicit Writer(const Path &path)
        : descriptor(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC))
    { }
    ~Writer() { close(); }
    bool is_open() const { return descriptor >= 0; }
    bool append(const std::string &text)
    {
        return ::write(descriptor, text.data(), text.size()) == ssize_t(text.size());
    }
    void close()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

private:
    int descriptor;
};

void remove_tree(const Path &folder)
{
    std::error_code ignored;
    // remove_all removes the folder itself and everything in it. Errors, such as a folder that
    // does not exist, are ignored.
    fs::remove_all(folder, ignored);
}
#endif

std::string contents(size_t size, unsigned seed)
{
    // The same seed always gives the same bytes, so a row can compare the moved file with content
    // it rebuilt. char() keeps only the low byte of each generator output.
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char &c : bytes)
        c = char(random());
    return bytes;
}

std::string listing(const std::vector<std::string> &names)
{
    std::string text = "[";
    for (const std::string &name : names)
        text += (text.size() > 1 ? ", " : "") + name;
    return text + "]";
}

const char *outcome_text(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Moved: return "moved";
    case Outcome::Busy: return "busy";
    case Outcome::Failed: return "failed";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

// The folders one row works in, emptied before each row.
struct Folders
{
    // Each row gets copies of these paths, and main empties each writable folder before the row
    // runs.
    Path watch;        // where the files lie
    Path destination;  // on the same volume
    Path other;        // a folder on another volume, or empty
    Path full;         // a folder on a volume with less room than a row's file, or empty
    Path read_only;    // a folder on a volume that takes no writes, or empty
};

// What a row expects of a move that must leave everything as it was.
std::string left_in_place(const SafeMove::Result &result, Outcome expected, const Path &source,
                          const std::string &content, const Path &folder, const std::vector<std::string> &names)
{
    // Like every check here, it returns an empty string for a pass and otherwise the first
    // difference found. The folder's names must match exactly, so a leftover partial or temporary
    // copy fails the row.
    if (result.outcome != expected)
        return std::string("the move was ") + outcome_text(result.outcome) + " (" + result.error + "), not "
            + outcome_text(expected);
    if (read_file(source) != content)
        return "the source no longer holds its bytes";
    if (names_in(folder) != names)
        return "the destination holds " + listing(names_in(folder)) + ", not " + listing(names);
    return {};
}

std::string moved_whole(const SafeMove::Result &result, const Path &source, const Path &target,
                        const std::string &content, unsigned long long time)
{
    if (result.outcome != Outcome::Moved)
        return std::string("the move was ") + outcome_text(result.outcome) + ": " + result.error;
    // Checks run in order: outcome, source gone, bytes, time, and then that the destination folder
    // holds only the target's name. That last check catches stray temporary files.
    if (lies_there(source))
        return "the source is still there";
    if (read_file(target) != content)
        return "the target does not hold the source's bytes";
    if (modified(target) != time)
        return "the target's modification time was not kept";
    if (names_in(target.parent_path()) != std::vector<std::string>{target.filename().u8string()})
        return "the destination holds " + listing(names_in(target.parent_path()));
    return {};
}

struct Row
{
    // Printed after PASS, FAIL or SKIP.
    std::string name;
    // Why this platform (or Wine) can't show the row; empty when it can.
    std::function<std::string(const Folders &)> unavailable;
    // Returns an empty string when the row passes, and otherwise says what went wrong.
    std::function<std::string(const Folders &)> body;
};

// Why a row that needs a volume of its own can't run.
std::string no_volume(const Path &folder, const std::string &what)
{
    if (!folder.empty())
        return {};
    // For example, a missing small volume on Linux gives "no small volume here (mounting one needs
    // root)".
    return "no " + what + " volume here" + (kWindows ? " (none given)" : " (mounting one needs root)");
}

std::string needs_other(const Folders &f)
{
    return no_volume(f.other, "second");
}

// The same move within a volume and across volumes.
std::vector<Row> both_ways(const std::string &name,
                           const std::function<std::string(const Folders &, const Path &)> &body)
{
    // The same-volume row is always available. The cross-volume row is skipped when no second
    // volume exists.
    return {
        {name + ", same volume", [](const Folders &) { return std::string(); },
         [body](const Folders &f) { return body(f, f.destination); }},
        {name + ", across volumes", needs_other, [body](const Folders &f) { return body(f, f.other); }},
    };
}

// A name that Windows treats specially: there a clear error, the file left as it was; on Linux
// an ordinary name, moved as it is.
std::string special_name(const Folders &f, const Path &destination, const std::wstring &wide_name,
                         const std::string &what)
{
    const Path name = Path(wide_name);
    const Path source = f.watch / name;
    const std::string content = "special";
    if (!write_file(source, content))
        return "cannot make the file " + shown(source);
    const Path target = destination / name;
    const unsigned long long time = modified(source);
    std::string error;
    // The place is asked for before the move, so what the mover reports about the name can be
    // compared with what the move then does.
    const Place place = SafeMove::place_of(target, &error);
    const SafeMove::Result result = SafeMove::move_file(source, target);
    if (!kWindows) {
        std::printf("    an ordinary name on Linux: moved as it is\n");
        return place == Place::Free ? moved_whole(result, source, target, content, time)
                                    : "the free name was not seen as free: " + error;
    }
    // On Windows the name must be reported as Unknown, with an error containing the given phrase.
    // The move must then fail with the same phrase and leave the destination empty.
    if (place != Place::Unknown || error.find(what) == std::string::npos)
        return "the place was not refused with '" + what + "': " + error;
    if (result.error.find(what) == std::string::npos)
        return "the error does not say '" + what + "': " + result.error;
    std::printf("    error: %s\n", result.error.c_str());
    return left_in_place(result, Outcome::Failed, source, content, destination, {});
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    // Appends a group of rows, for example the two that both_ways makes.
    auto add = [&table](const std::vector<Row> &more) { table.insert(table.end(), more.begin(), more.end()); };

    add(both_ways("a free target: moved whole, source gone", [](const Folders &f, const Path &destination) {
        const Path source = f.watch / "data.bin";
        // 786439 bytes is twelve 64 KiB buffers plus 7, so both the copy and read_file end with a
        // partial chunk.
        const std::string content = contents(3 * 256 * 1024 + 7, 1);
        if (!write_file(source, content)
            || !set_modified(source, kWindows ? 131000000000000000ull : 1600000000987654321ull))
            return std::string("cannot make the source");
        // Read back rather than using the value that was set, because the file system may store it
        // at a coarser resolution.
        const unsigned long long time = modified(source);
        return moved_whole(SafeMove::move_file(source, destination / "moved.bin"), source, destination / "moved.bin",
                           content, time);
    }));

    add(both_ways("a taken target is never replaced; the next free name takes the file",
                  [](const Folders &f, const Path &destination) {
                      const Path source = f.watch / "a.txt";
                      const Path taken = destination / "a.txt";
                      if (!write_file(source, "mine") || !write_file(taken, "theirs"))
                          return std::string("cannot make the files");
                      std::string error;
                      if (SafeMove::place_of(taken, &error) != Place::Taken)
                          return "the taken name was not seen as taken " + error;
                      // Moving onto the taken name must fail. The destination must still hold only
                      // the other file, with its bytes unchanged.
                      const SafeMove::Result refused = SafeMove::move_file(source, taken);
                      std::printf("    error: %s\n", refused.error.c_str());
                      std::string failure =
                          left_in_place(refused, Outcome::Failed, source, "mine", destination, {"a.txt"});
                      if (!failure.empty() || read_file(taken) != "theirs")
                          return failure.empty() ? "the target was replaced" : failure;
                      // The row picks a name of the form stem_1.ext itself and checks that the
                      // mover sees it as free before moving there.
                      const Path next = destination / "a_1.txt";
                      if (SafeMove::place_of(next, &error) != Place::Free)
                          return "the next name was not seen as free " + error;
                      const unsigned long long time = modified(source);
                      const SafeMove::Result result = SafeMove::move_file(source, next);
                      if (result.outcome != Outcome::Moved || read_file(next) != "mine" || lies_there(source))
                          return std::string("not moved to the next name: ") + result.error;
                      return modified(next) == time ? std::string() : "the modification time was not kept";
                  }));

    add(both_ways("a file open by another handle for writing: busy, left in place",
                  [](const Folders &f, const Path &destination) {
                      const Path source = f.watch / "recording.wav";
                      if (!write_file(source, "first"))
                          return std::string("cannot make the source");
                      // The handle stays open across the first move, so the mover faces a live
                      // writer.
                      Writer writer(source);
                      if (!writer.is_open())
                          return std::string("cannot open the source for writing");
                      if (!SafeMove::being_written(source))
                          return std::string("the writer was not seen");
                      const SafeMove::Result result = SafeMove::move_file(source, destination / "recording.wav");
                      std::string failure = left_in_place(result, Outcome::Busy, source, "first", destination, {});
                      if (!failure.empty())
                          return failure;
                      // Appending after the refused move shows the writer's handle still works on
                      // the same file, which was left where it was.
                      if (!writer.append(" second"))
                          return std::string("the writer can no longer write");
                      // Once the writer is closed, the same move must go through, carrying the
                      // bytes appended meanwhile.
                      writer.close();
                      if (SafeMove::being_written(source))
                          return std::string("still seen as written once closed");
                      const unsigned long long time = modified(source);
                      return moved_whole(SafeMove::move_file(source, destination / "recording.wav"), source,
                                         destination / "recording.wav", "first second", time);
                  }));

    table.push_back({"across volumes, a source changed during the copy stays and the copy is removed", needs_other,
                     [](const Folders &f) {
                         const Path source = f.watch / "a.txt";
                         if (!write_file(source, "first part"))
                             return std::string("cannot make the source");
                         bool changed = false;
                         // The hook runs after the copy is written. It moves the source's
                         // modification time back by 20000000 units of modified's clock, so the
                         // time now differs from the one the mover read before copying.
                         SafeMove::set_copy_finished_hook(
                             [&] { changed = set_modified(source, modified(source) - 20000000); });
                         const SafeMove::Result result = SafeMove::move_file(source, f.other / "a.txt");
                         // The hook is reset right after the move so it cannot fire in later rows.
                         SafeMove::set_copy_finished_hook({});
                         if (!changed)
                             return std::string("the source could not be changed during the copy");
                         return left_in_place(result, Outcome::Busy, source, "first part", f.other, {});
                     }});

    table.push_back({"across volumes, a target taken during the copy is kept and the copy removed", needs_other,
                     [](const Folders &f) {
                         const Path source = f.watch / "a.txt";
                         const Path target = f.other / "a.txt";
                         if (!write_file(source, "mine"))
                             return std::string("cannot make the source");
                         // Makes a file at the target name while the copy exists, so the mover's
                         // final step must not replace it.
                         SafeMove::set_copy_finished_hook([&] { write_file(target, "theirs"); });
                         const SafeMove::Result result = SafeMove::move_file(source, target);
                         SafeMove::set_copy_finished_hook({});
                         const std::string failure =
                             left_in_place(result, Outcome::Failed, source, "mine", f.other, {"a.txt"});
                         // Passes only if nothing failed and the late file still holds "theirs".
                         return !failure.empty() || read_file(target) == "theirs" ? failure : "the target was replaced";
                     }});

    add(both_ways("a read-only source file: moved, still read-only", [](const Folders &f, const Path &destination) {
        const Path source = f.watch / "frozen.txt";
        if (!write_file(source, "frozen") || !make_read_only(source))
            return std::string("cannot make the source");
        const unsigned long long time = modified(source);
        const Path target = destination / "frozen.txt";
        const std::string failure = moved_whole(SafeMove::move_file(source, target), source, target, "frozen", time);
        // moved_whole is checked first. The read-only bit must also survive the move on either
        // platform.
        return !failure.empty() || is_read_only(target) ? failure : "the target is no longer read-only";
    }));

    table.push_back({"a read-only destination folder: a clear error, the file left in place",
                     [](const Folders &f) { return no_volume(f.read_only, "read-only"); },
                     [](const Folders &f) {
                         const Path source = f.watch / "a.txt";
                         if (!write_file(source, "mine"))
                             return std::string("cannot make the source");
                         const SafeMove::Result result = SafeMove::move_file(source, f.read_only / "a.txt");
                         std::printf("    error: %s\n", result.error.c_str());
                         // Besides the Failed outcome, the result must flag the failure as one
                         // that may pass, and the source and the empty folder must be left as they
                         // were.
                         if (!result.may_pass)
                             return "not a failure that may pass: " + result.error;
                         return left_in_place(result, Outcome::Failed, source, "mine", f.read_only, {});
                     }});

    table.push_back({"a full destination: a clear error, the file left in place, no partial copy",
                     [](const Folders &f) { return no_volume(f.full, "small"); },
                     [](const Folders &f) {
                         const Path source = f.watch / "big.bin";
                         // 1 MiB is more than the 256 KiB volume that mounted_volumes makes on
                         // Linux, so the copy cannot fit.
                         const std::string content = contents(1024 * 1024, 2);
                         if (!write_file(source, content))
                             return std::string("cannot make the source");
                         const SafeMove::Result result = SafeMove::move_file(source, f.full / "big.bin");
                         std::printf("    error: %s\n", result.error.c_str());
                         if (!result.may_pass)
                             return "not a failure that may pass: " + result.error;
                         // An empty folder after the failure means no partial copy was left
                         // behind.
                         return left_in_place(result, Outcome::Failed, source, content, f.full, {});
                     }});

    add(both_ways("a name that differs only in case from one in the destination",
                  [](const Folders &f, const Path &destination) {
                      const Path source = f.watch / "report.pdf";
                      const Path other = destination / "REPORT.PDF";
                      if (!write_file(source, "mine") || !write_file(other, "theirs"))
                          return std::string("cannot make the files");
                      const Path target = destination / "report.pdf";
                      std::string error;
                      const Place place = SafeMove::place_of(target, &error);
                      const unsigned long long time = modified(source);
                      const SafeMove::Result result = SafeMove::move_file(source, target);
                      // Whatever the platform, the file whose name differs only in case must keep
                      // its bytes.
                      if (read_file(other) != "theirs")
                          return std::string("the other file was replaced");
                      // Linux names are case-sensitive, so the two names are distinct and the file
                      // moves in beside the other.
                      if (!kWindows) {
                          std::printf("    two names on Linux: moved beside the other\n");
                          if (place != Place::Free)
                              return "not seen as free: " + error;
                          if (result.outcome != Outcome::Moved || read_file(target) != "mine" || lies_there(source)
                              || modified(target) != time)
                              return "not moved: " + result.error;
                          return std::string();
                      }
                      // On Windows the names collide, so the place must be Taken and the move must
                      // fail, leaving only "REPORT.PDF".
                      if (place != Place::Taken)
                          return "not seen as taken: " + error;
                      std::printf("    error: %s\n", result.error.c_str());
                      return left_in_place(result, Outcome::Failed, source, "mine", destination, {"REPORT.PDF"});
                  }));

    add(both_ways("a path over 260 characters: moved", [](const Folders &f, const Path &destination) {
        Path folder = destination;
        for (char letter : std::string("abc")) {
            // Three folders of 100 characters each make the target path over 300 characters long.
            // The check below makes sure it passes 260.
            folder /= std::string(100, letter);
            if (!make_folder(folder))
                return "cannot make " + shown(folder);
        }
        const Path source = f.watch / "long.txt";
        const Path target = folder / "long.txt";
        if (!write_file(source, "long") || shown(target).size() <= 260)
            return std::string("cannot make the source");
        const unsigned long long time = modified(source);
        const SafeMove::Result result = SafeMove::move_file(source, target);
        if (result.outcome != Outcome::Moved || read_file(target) != "long" || lies_there(source)
            || modified(target) != time)
            return std::string("not moved: ") + outcome_text(result.outcome) + " " + result.error;
        // And back, from a source as long.
        const SafeMove::Result back = SafeMove::move_file(target, source);
        return back.outcome == Outcome::Moved && read_file(source) == "long" ? std::string()
                                                                             : "not moved back: " + back.error;
    }));

    // A folder on a local volume is Local; a share named by its UNC path is Remote on Windows,
    // told by its name alone, and on Linux a path that leads nowhere, which can't be told.
    table.push_back({"the file system of a folder: a local one, and a share by its UNC name",
                     [](const Folders &) { return std::string(); },
                     [](const Folders &f) {
                         if (SafeMove::file_system_of(f.watch) != SafeMove::FileSystem::Local)
                             return std::string("the watch folder is not taken for a local one");
                         // The same share in each platform's path form.
                         const Path share = kWindows ? Path(L"\\\\server\\share\\Inbox") : Path("//server/share/Inbox");
                         const SafeMove::FileSystem found = SafeMove::file_system_of(share);
                         const SafeMove::FileSystem expected =
                             kWindows ? SafeMove::FileSystem::Remote : SafeMove::FileSystem::Unknown;
                         return found == expected ? std::string() : "the share's path is not told right";
                     }});

    // On Windows each of these names counts as a device whatever its extension or case, so each is
    // expected to be refused.
    for (const std::wstring &name : {std::wstring(L"CON"), std::wstring(L"aux.txt"), std::wstring(L"Com1.log")})
        add(both_ways("the device name " + Path(name).u8string(), [name](const Folders &f, const Path &destination) {
            return special_name(f, destination, name, "reserves the name");
        }));
    // On Windows a trailing dot or space is stripped from a name, so the mover is expected to
    // refuse these names.
    for (const std::wstring &name : {std::wstring(L"memo."), std::wstring(L"notes.txt ")})
        add(both_ways("the name '" + Path(name).u8string() + "' ending with a dot or a space",
                      [name](const Folders &f, const Path &destination) {
                          return special_name(f, destination, name, "space at the end of the name");
                      }));
    return table;
}

Path fresh_base()
{
    std::random_device random;
    // A random suffix keeps concurrent runs from sharing folders.
    const Path base = fs::temp_directory_path() / ("pindle-safemove-test-" + std::to_string(random()));
    fs::create_directories(base);
    return base;
}

#ifdef __linux__
// Small file systems in a mount namespace of the test's own, gone when it ends.
Folders mounted_volumes(const Path &base)
{
    Folders volumes;
    // The new mount namespace alone is not enough. Making / recursively private keeps the mounts
    // below from propagating back to the host's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::printf("No mount namespace (%s): the second volume is /dev/shm if it is one\n", std::strerror(errno));
        struct stat here, shm;
        // Without root, /dev/shm can serve as the second volume only if it lies on a different
        // device from the base folder.
        if (::stat(base.c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
            volumes.other = Path("/dev/shm") / (base.filename().string() + "-other");
            fs::create_directories(volumes.other);
        }
        return volumes;
    }
    auto mount_at = [&](const char *name, unsigned long flags, const char *options) {
        const Path at = base / name;
        fs::create_directories(at);
        // A mount that fails returns an empty path, so the rows needing that volume are skipped
        // rather than failed.
        return ::mount("tmpfs", at.c_str(), "tmpfs", flags, options) == 0 ? at : Path();
    };
    volumes.other = mount_at("other", 0, "size=64m");
    volumes.full = mount_at("full", 0, "size=256k");
    // The read-only tmpfs is empty and stays so, which is why main never clears it and the rows
    // expect it to hold nothing.
    volumes.read_only = mount_at("read-only", MS_RDONLY, "size=64k");
    return volumes;
}
#endif

}  // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // Binary mode keeps "\n" from becoming "\r\n", so the output reads the same under Wine as on
    // Linux.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const bool wine = under_wine();
    const Path base = fresh_base();
    Folders folders;
#ifdef __linux__
    const Folders volumes = mounted_volumes(base);
    folders.other = volumes.other;
    folders.full = volumes.full;
    folders.read_only = volumes.read_only;
    (void)argc;
    (void)argv;
#else
    // A drive each: the second volume, a full one, a read-only one.
    auto argument = [&](int i) { return argc > i && std::string(argv[i]) != "-" ? fs::u8path(argv[i]) : Path(); };
    folders.other = argument(1);
    folders.full = argument(2);
    folders.read_only = argument(3);
#endif
    std::printf("Platform: %s\n", wine ? "Windows form under Wine" : kWindows ? "Windows" : "Linux");

    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (const Row &row : rows()) {
        Folders f = folders;
        f.watch = base / "watch";
        f.destination = base / "destination";
        // The read-only folder is skipped because it cannot be written. The second and full
        // volumes get a "row" subfolder, so the mount point or drive root itself is never removed.
        for (Path *folder : {&f.watch, &f.destination, &f.other, &f.full, &f.read_only}) {
            if (folder->empty() || folder == &f.read_only)
                continue;
            if (folder == &f.other || folder == &f.full)
                *folder /= "row";
            // Removing and then recreating each folder gives every row empty folders, whatever the
            // previous row left there.
            remove_tree(*folder);
            make_folder(*folder);
        }
        const std::string reason = row.unavailable(f);
        if (!reason.empty()) {
            ++skipped;
            std::printf("SKIP %s: %s\n", row.name.c_str(), reason.c_str());
            continue;
        }
        std::string failure;
        // An exception thrown by a row is recorded as that row's failure, so the remaining rows
        // still run.
        try {
            failure = row.body(f);
        } catch (const std::exception &e) {
            failure = std::string("exception: ") + e.what();
        }
        if (failure.empty()) {
            ++passed;
            std::printf("PASS %s\n", row.name.c_str());
        } else {
            ++failed;
            std::printf("FAIL %s: %s\n", row.name.c_str(), failure.c_str());
        }
        // Flushing after each row keeps the log complete even if a later row crashes the process.
        std::fflush(stdout);
    }
    for (const Path &folder : {base / "watch", base / "destination", folders.other / "row", folders.full / "row"})
        remove_tree(folder);
#ifdef __linux__
    for (const Path &folder : {folders.other, folders.full, folders.read_only}) {
        // Only the tmpfs mounts made under the base folder are unmounted. The /dev/shm fallback is
        // a plain folder, removed below.
        if (!folder.empty() && folder.parent_path() == base)
            ::umount(folder.c_str());
    }
    if (!folders.other.empty() && folders.other.parent_path() != base)
        remove_tree(folders.other);
#endif
    // The base goes last, after the mounts inside it are gone.
    remove_tree(base);
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    // Skipped rows do not fail the run; only a failed row makes the exit code 1.
    return failed == 0 ? 0 : 1;
}
