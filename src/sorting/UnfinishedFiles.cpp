/*
 * Decides from its name patterns whether a file may still be unfinished. Names are matched against
 * case-insensitive wildcards. An empty file counts as a download placeholder when a sibling exists
 * whose name is the file's path plus a literal partial suffix.
 */
#include "sorting/UnfinishedFiles.h"

#include "sorting/FilePath.h"

#include <filesystem>

UnfinishedFiles::UnfinishedFiles(const QStringList &patterns)
{
    // Matches a pattern that is "*" followed only by plain characters. For example, "*.part"
    // yields the suffix ".part", while "*.p?rt" yields none.
    const QRegularExpression literal_suffix(QStringLiteral("^\\*[^*?\\[\\]]+$"));
    for (const QString &pattern : patterns) {
        QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern),
                                      QRegularExpression::CaseInsensitiveOption);
        expression.optimize();
        names.append(expression);
        if (literal_suffix.match(pattern).hasMatch())
            partial_suffixes.append(pattern.mid(1));
    }
}

bool UnfinishedFiles::is_unfinished_name(const QString &file_name) const
{
    for (const QRegularExpression &expression : names) {
        if (expression.match(file_name).hasMatch())
            return true;
    }
    return false;
}

bool UnfinishedFiles::is_placeholder(const QString &path, qint64 size) const
{
    // Only an empty file can be a placeholder, so any other size returns false before the file
    // system is touched.
    if (size != 0)
        return false;
    for (const QString &suffix : partial_suffixes) {
        std::error_code failure;
        // symlink_status counts a dangling link as existing, and an error leaves the sibling
        // counted as absent.
        if (std::filesystem::exists(std::filesystem::symlink_status(FilePath::to_fs(path + suffix), failure)))
            return true;
    }
    return false;
}
