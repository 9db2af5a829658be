#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QtGlobal>
#include <filesystem>

// A path in the platform's own form, held once from the watcher's event or the folder listing to
// the move and the journal: on Linux its bytes, which need not be UTF-8; on Windows its UTF-16
// text. Text for people is made only where a path is shown, and the escaped text of FilePath
// only where a path leaves for code that keeps paths as QString.
class Path
{
public:
    Path() = default;

    // The platform's bytes, as the watcher reports them and the journal stores them (Windows: UTF-8).
    static Path from_native(const QByteArray &bytes);
    static Path from_native(const std::string &bytes);
    // A path kept as text: a setting, a rule's destination, a dialog's answer (FilePath's form).
    static Path from_text(const QString &text);
    // A path of the standard library, such as a listing's entry.
    static Path from_fs(const std::filesystem::path &path);

    QByteArray native() const;
    std::filesystem::path fs() const;
    // FilePath's escaped text: names the same file again through from_text().
    QString text() const;
    // The text for people: a byte that is not UTF-8 shows as U+FFFD.
    QString shown() const;
    bool is_empty() const { return value.isEmpty(); }

    // The path of `name` in this folder; no separator is added after one that ends the folder.
    Path join(const Path &name) const;
    // The path without its last component and the separators before it (a root keeps its own).
    Path parent() const;
    // The last component.
    Path file_name() const;
    // The extension of the last component, as rules compare it: without its dot, in lower case
    // and composed Unicode form; empty when there is none ("notes", ".profile" and "..x" have
    // none, "memo." has the empty one).
    QString extension() const;
    // Whether the file lies directly in `folder`, written as the watcher writes it: its parent is
    // the folder, or on Windows a root written with its separator whose parent lacks it.
    bool lies_directly_in(const Path &folder) const;

    friend bool operator==(const Path &a, const Path &b) { return a.value == b.value; }
    friend bool operator!=(const Path &a, const Path &b) { return a.value != b.value; }
    friend bool operator<(const Path &a, const Path &b) { return a.value < b.value; }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    friend size_t qHash(const Path &path, size_t seed = 0) noexcept
    {
        return ::qHash(path.value, seed);
    }
#else
    friend uint qHash(const Path &path, uint seed = 0) noexcept
    {
        return ::qHash(path.value, seed);
    }
#endif

private:
#ifdef Q_OS_WIN
    using Value = QString;
#else
    using Value = QByteArray;
#endif
    explicit Path(Value value)
        : value(std::move(value))
    { }
    int last_separator() const;

    Value value;
};
