#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// A fresh suite root (OVRIN_ROOT) and home (HOME, USERPROFILE) for one test program, with the
// program database opened in it. Create it before anything reads a location.
class TestEnvironment
{
public:
    TestEnvironment();

    QString root() const { return root_dir.path(); }
    QString home() const { return home_dir.path(); }
    // A new empty folder below the home folder.
    QString make_folder(const QString &relative) const;
    // Writes a file (creating parents) and returns its path.
    static QString write_file(const QString &path, const QByteArray &content = QByteArray("x"));
    // A file's bytes, or "(missing)" when it can't be read.
    static QByteArray read_file(const QString &path);
    // The messages of the "File Sorting Activity" entries of the activity log, oldest first.
    static QStringList activity();
    // Runs the action with files limited to `bytes` (writes past it fail with "File too large"
    // instead of stopping the process), then lifts the limit. Folder rights don't stop root; this
    // does.
    static void with_file_size_limit(unsigned long bytes, const std::function<void()> &action);
    // Makes a folder that this user cannot write in, and writable again. Folder rights don't stop
    // root: there the folder is made immutable (chattr +i).
    static bool make_read_only(const QString &folder);
    static bool make_writable(const QString &folder);
    // Removes a folder and everything in it, names that are not UTF-8 included.
    static void remove_tree(const QString &folder);
    // Removes every rule, log entry, file type, journal row, intent, further watch folder and outcome record.
    static void clear_database();

private:
    QTemporaryDir root_dir;
    QTemporaryDir home_dir;
};
