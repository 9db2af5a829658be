#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

// Path texts as the sorting keeps them, from the folder listing or the watcher to the move.
//
// On Linux a name is a string of bytes, almost always UTF-8. A byte that is not part of valid
// UTF-8 is carried in the text as one character in U+DC80..U+DCFF (Python calls this
// "surrogateescape"), so that every name, valid or not, names the same file again when it is
// turned back into bytes. On Windows names are UTF-16 and the text is the name itself.
namespace FilePath {

// The platform's bytes of a path (Linux: as above; Windows: UTF-8, as the watcher reports it).
QString from_native(const QByteArray &bytes);
QByteArray to_native(const QString &path);
std::filesystem::path to_fs(const QString &path);
QString from_fs(const std::filesystem::path &path);

// The text for people: a byte that is not UTF-8 shows as U+FFFD.
QString shown(const QString &path);
// Whether the path is text throughout: it carries no byte that is not UTF-8.
bool is_text(const QString &path);

// How path texts are written: with "/" only, or with "/" and "\\", drive letters and shares.
enum class Style { Posix, Windows };
#ifdef Q_OS_WIN
constexpr Style kNative = Style::Windows;
#else
constexpr Style kNative = Style::Posix;
#endif

bool is_separator(QChar c, Style style = kNative);
// The last component of a path.
QString file_name(const QString &path);
// The path without its last component and the separators before it (a root keeps its own).
QString parent_of(const QString &path, Style style = kNative);
// A root folder written with its separator, as folder dialogs give it: "/"; "C:/" or
// "//server/share/" (either separator).
bool is_root(const QString &folder, Style style = kNative);
// Whether the file lies directly in the folder: its parent is textually the folder, or the
// folder is a root written with its separator and the parent is that root without it.
bool lies_directly_in(const QString &path, const QString &folder, Style style = kNative);
// Position of the dot that begins the extension of the last path component, or -1. The last dot
// begins an extension only if some character other than a dot comes before it in the name, so
// "notes", ".profile" and "..x" have none, while "memo." has the empty one.
int extension_dot(const QString &path);
// The extension of a name, lower-cased, without its dot; empty when there is none.
QString extension(const QString &name);

// A full path from a root: "/x" on Linux; "C:/x", "C:\x" or "\\server\share" on Windows.
bool is_absolute(const QString &path);
// The length of a name in the units of the file system's limit on names: bytes on Linux,
// UTF-16 code units on Windows.
int name_length(const QString &name);
// The name cut from its end, whole characters at a time, until name_length() is at most `limit`.
QString shortened(const QString &name, int limit);

}  // namespace FilePath
