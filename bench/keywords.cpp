// Driver of bench/keywords: searches one keyword in a 255-byte name, as the sorting does it now
// (after) or as it did before, with Qt's expression optimised and no budget (before), and times it.
//
//   keywords list                  prints the keywords, one a line, numbered from 0
//   keywords before|after INDEX    prints "<seconds per search> <searches> <slowest search, in
//                                  this thread's processor time> <outcome>"

#include "sorting/Keyword.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

const char *const keywords[] = {
    "(.*)(?=.*\\1.*\\1!!)",
    "(.*)(?=.*\\1.*\\1.*!!)",
    "(.*)(?=.*\\1.*\\1!!)|(.*)(?=.*\\2.*\\2.*!!)|(.*)(?=.*\\3.*\\3!!)|(.*)(?=.*\\4.*\\4.*!!)",
    // Just under the limit of 1000 steps at each start position on this name, at about 200 of
    // them, each step comparing a back reference of 40 letters.
    "(.{40})(?=.{0,30}\\1.{0,30}\\1!!)",
    // Each step scans the rest of the name for letters and digits four times over, just under
    // the limit of 1000 at each start: the costliest search found under that limit alone.
    ".{0,160}(?=(?:\\p{L}|\\p{N})*+!)(?=(?:\\p{L}|\\p{N})*+!)(?=(?:\\p{L}|\\p{N})*+!)(?=(?:\\p{L}|\\p{N})*+!)"
    "(?=(?:\\p{L}|\\p{N})*+!!)",
    // The same five times over, just under the limit of 300 a 255-byte name gets at each start:
    // the costliest search found that the whole search's budget lets through.
    ".{0,40}(?=(?:\\p{L}|\\p{N})*+!)(?=(?:\\p{L}|\\p{N})*+!)(?=(?:\\p{L}|\\p{N})*+!)(?=(?:\\p{L}|\\p{N})*+!)"
    "(?=(?:\\p{L}|\\p{N})*+!)(?=(?:\\p{L}|\\p{N})*+!!)",
    // Ordinary keywords, for what the budget costs where it is never reached.
    "invoice",
    "^(.*)\\.(jpe?g|png)$",
    "[a-z]+\\d+[a-z]+\\d+",
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time this thread has run: a search preempted by the neighbours on a shared machine is not
// counted slower for it.
double thread_seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    const int count = int(sizeof keywords / sizeof *keywords);
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (int i = 0; i < count; ++i)
            std::printf("%d %s\n", i, keywords[i]);
        return 0;
    }
    const int index = argc == 3 ? std::atoi(argv[2]) : -1;
    const bool before = argc == 3 && std::strcmp(argv[1], "before") == 0;
    if (index < 0 || index >= count || (!before && std::strcmp(argv[1], "after") != 0)) {
        std::fprintf(stderr, "usage: keywords list | keywords before|after INDEX\n");
        return 2;
    }
    const QString name = QString(254, QLatin1Char('a')) + QLatin1Char('!');
    const QString keyword = QString::fromUtf8(keywords[index]);

    QString outcome;
    std::function<void()> search;
    QRegularExpression expression(keyword, QRegularExpression::CaseInsensitiveOption);
    expression.optimize();
    Keyword compiled(keyword);
    const QByteArray subject = Keyword::subject(name);
    // The mean over as many searches as fit in a second, at least one.
    if (before) {
        search = [&] {
            outcome = expression.match(name).hasMatch() ? QStringLiteral("match") : QStringLiteral("no-match");
        };
    } else {
        search = [&] {
            const Result<bool> found = compiled.search(subject);
            if (!found.ok())
                outcome = QStringLiteral("error:")
                    + QString(found.error().text()).replace(QLatin1Char(' '), QLatin1Char('_'));
            else
                outcome = found.value() ? QStringLiteral("match") : QStringLiteral("no-match");
        };
    }
    const auto start = std::chrono::steady_clock::now();
    int searches = 0;
    do {
        search();
        ++searches;
    } while (seconds_since(start) < 1.0);
    const double mean = seconds_since(start) / searches;
    // The slowest of up to a hundred more, each timed on its own; a single search is its own.
    double slowest = mean;
    if (searches > 1) {
        slowest = 0;
        for (int i = 0; i < std::min(searches, 100); ++i) {
            const double one = thread_seconds();
            search();
            slowest = std::max(slowest, thread_seconds() - one);
        }
    }
    std::printf("%.9f %d %.9f %s\n", mean, searches, slowest, qPrintable(outcome));
    return 0;
}
