// Driver of bench/ignore_patterns: tells whether a name is unfinished by the [sorting] ignore
// patterns, as the sorting does it now (after: wildcards matched without backtracking) or as it did
// before (before: Qt's expression for every pattern, joined in one and optimised), and times it.
//
//   ignore_patterns list                  prints the cases, one a line, numbered from 0
//   ignore_patterns before|after INDEX    prints "<seconds per name> <names> <outcome>"

#include "core/Path.h"
#include "sorting/UnfinishedFiles.h"

#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

struct Case
{
    const char *patterns;  // as the setting lists them
    int length;            // of the name: "b", then "a" over and over
};

const Case cases[] = {
    // Backtracking without end in an expression, on a 202-byte name (with a "b", which the
    // expression needs, where it can't end the name).
    {"*a*a*a*a*a*a*a*a*b", 202},
    // The default patterns on an ordinary name and on a 255-byte one.
    {"*.part, *.crdownload, *.download, *.partial, *.tmp, ~$*, .~lock.*#, .*.swp, .*.swo, .*.swx, .#*", 20},
    {"*.part, *.crdownload, *.download, *.partial, *.tmp, ~$*, .~lock.*#, .*.swp, .*.swo, .*.swx, .#*", 255},
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv)
{
    const int count = int(sizeof cases / sizeof *cases);
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (int i = 0; i < count; ++i)
            std::printf("%d %s on %d bytes\n", i, cases[i].patterns, cases[i].length);
        return 0;
    }
    const int index = argc == 3 ? std::atoi(argv[2]) : -1;
    const bool before = argc == 3 && std::strcmp(argv[1], "before") == 0;
    if (index < 0 || index >= count || (!before && std::strcmp(argv[1], "after") != 0)) {
        std::fprintf(stderr, "usage: ignore_patterns list | ignore_patterns before|after INDEX\n");
        return 2;
    }
    const QStringList patterns = QString::fromUtf8(cases[index].patterns).split(QStringLiteral(", "));
    const QString name = QLatin1Char('b') + QString(cases[index].length - 1, QLatin1Char('a'));

    bool unfinished = false;
    std::function<void()> match;
    QStringList alternatives;
    for (const QString &pattern : patterns)
        alternatives << QRegularExpression::wildcardToRegularExpression(pattern);
    QRegularExpression joined(alternatives.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
    joined.optimize();
    const UnfinishedFiles files(patterns);
    const Path path = Path::from_text(name);
    if (before)
        match = [&] { unfinished = joined.match(name).hasMatch(); };
    else
        match = [&] { unfinished = files.is_unfinished_name(path); };
    // The mean over as many names as fit in a second, at least one.
    const auto start = std::chrono::steady_clock::now();
    int names = 0;
    do {
        match();
        ++names;
    } while (seconds_since(start) < 1.0);
    std::printf("%.9f %d %s\n", seconds_since(start) / names, names, unfinished ? "unfinished" : "not-unfinished");
    return 0;
}
