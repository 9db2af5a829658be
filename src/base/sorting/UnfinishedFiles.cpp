/*
 * Compiles the ignore patterns once, keeping the invalid ones only to report them, and answers two
 * questions: whether a name matches any valid pattern, and whether an empty file has a sibling
 * with a partial-download suffix, found on disk or in a folder listing already read.
 */
#include "sorting/UnfinishedFiles.h"

#include "core/FilePath.h"

#include <QRegularExpression>
#include <algorithm>
#include <filesystem>

UnfinishedFiles::UnfinishedFiles(const QStringList &patterns)
{
    // Only "*" followed by plain text yields a suffix: "*.part" gives ".part", while "*.p?rt" or
    // "~$*" give none.
    const QRegularExpression literal_suffix(QStringLiteral("^\\*[^*?\\[\\]]+$"));
    for (const QString &pattern : patterns) {
        WildcardPattern name(pattern);
        if (!name.is_valid()) {
            invalid.append(pattern);
            continue;
        }
        names.push_back(std::move(name));
        if (literal_suffix.match(pattern).hasMatch())
            partial_suffixes.append(pattern.mid(1));
    }
}

bool UnfinishedFiles::is_unfinished_name(const Path &file_name) const
{
    // Patterns are text: a byte that is not UTF-8 is matched as U+FFFD, which "*" and "?" match
    // like any other character.
    const WildcardPattern::Name name(file_name.shown());
    return std::any_of(names.cbegin(), names.cend(),
                       [&name](const WildcardPattern &pattern) { return pattern.matches(name); });
}

bool UnfinishedFiles::is_placeholder(const Path &path, qint64 size) const
{
    if (size != 0)
        return false;
    for (const QString &suffix : partial_suffixes) {
        std::error_code failure;
        // Appending the suffix to the path turns "x.pdf" into "x.pdf.part"; symlink_status lets a
        // dangling link count, and a lookup error reads as absent.
        if (std::filesystem::exists(std::filesystem::symlink_status(path.fs() += FilePath::to_fs(suffix), failure)))
            return true;
    }
    return false;
}

bool UnfinishedFiles::is_placeholder(const Path &path, qint64 size, const FolderListing &neighbours) const
{
    if (size != 0)
        return false;
    const QString file_name = path.file_name().text();
    return std::any_of(partial_suffixes.cbegin(), partial_suffixes.cend(),
                       [&](const QString &suffix) { return neighbours.contains(Path::from_text(file_name + suffix)); });
}
