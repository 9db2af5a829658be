#include "sorting/UnfinishedFiles.h"

#include "core/FilePath.h"

#include <filesystem>

UnfinishedFiles::UnfinishedFiles(const QStringList &patterns)
{
    const QRegularExpression literal_suffix(QStringLiteral("^\\*[^*?\\[\\]]+$"));
    QStringList alternatives;
    for (const QString &pattern : patterns) {
        // Checked one by one: a single invalid pattern would make the joined expression match nothing.
        const QString alternative = QRegularExpression::wildcardToRegularExpression(pattern);
        if (!QRegularExpression(alternative).isValid()) {
            invalid.append(pattern);
            continue;
        }
        alternatives << alternative;
        if (literal_suffix.match(pattern).hasMatch())
            partial_suffixes.append(pattern.mid(1));
    }
    if (alternatives.isEmpty())
        return;
    names = QRegularExpression(alternatives.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
    names.optimize();
}

bool UnfinishedFiles::is_unfinished_name(const Path &file_name) const
{
    // The expression takes text only: a byte that is not UTF-8 is searched as U+FFFD, which "*"
    // and "?" match like any other character.
    return !names.pattern().isEmpty() && names.match(file_name.shown()).hasMatch();
}

bool UnfinishedFiles::is_placeholder(const Path &path, qint64 size) const
{
    if (size != 0)
        return false;
    for (const QString &suffix : partial_suffixes) {
        std::error_code failure;
        if (std::filesystem::exists(std::filesystem::symlink_status(path.fs() += FilePath::to_fs(suffix), failure)))
            return true;
    }
    return false;
}
