// Driver of bench/sort_pass: makes the files, writes the equivalent organize configuration,
// and times Pindle's sort pass and a raw loop of renames on them.
//
//   sort_pass make   WATCH COUNT       COUNT files of mixed extensions in WATCH
//   sort_pass config WATCH DEST        organize's configuration for the same rules, on stdout
//   sort_pass pindle WATCH DEST        Pindle's sort pass (program database below OVRIN_ROOT), with
//                                      the plug-ins lying in its plug-in folder loaded as at start
//   sort_pass raw    WATCH DEST        a loop of rename calls into the folder of each extension
//   sort_pass check  WATCH DEST COUNT  fails unless WATCH is empty and DEST holds COUNT files
//
// The timed modes print "<seconds> <files> <cpu seconds>" on stdout.

#include "core/Locations.h"
#include "plugins/PluginLoader.h"
#include "sorting/EventHandler.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

struct BenchRule
{
    const char *keyword;  // "*" or an expression searched without regard to case
    const char *file_type;
    const char *folder;
};

// Tried in this order (priority = position). Two keyword rules come first, as a user's
// special cases do, then one rule per extension.
const BenchRule bench_rules[] = {
    {"invoice", "pdf", "Invoices"}, {"^img_", "jpg", "Camera"}, {"*", "pdf", "PDF"},    {"*", "docx", "Word"},
    {"*", "xlsx", "Excel"},         {"*", "pptx", "Slides"},    {"*", "txt", "Text"},   {"*", "md", "Text"},
    {"*", "jpg", "Images"},         {"*", "png", "Images"},     {"*", "gif", "Images"}, {"*", "svg", "Images"},
    {"*", "mp3", "Audio"},          {"*", "wav", "Audio"},      {"*", "mp4", "Video"},  {"*", "zip", "Archives"},
    {"*", "gz", "Archives"},        {"*", "csv", "Data"},       {"*", "json", "Data"},  {"*", "cpp", "Code"},
};
const char *const extensions[] = {"pdf", "docx", "xlsx", "pptx", "txt", "md",  "jpg",  "png", "gif",  "svg",
                                  "mp3", "wav",  "mp4",  "zip",  "gz",  "csv", "json", "cpp", "html", "PDF"};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system time of this process so far, in seconds.
double cpu_seconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int make_files(const QString &watch, int count)
{
    QDir().mkpath(watch);
    const char *const stems[] = {"report", "Invoice", "IMG_", "notes", "holiday", "draft"};
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1%2.%3")
                                 .arg(QLatin1String(stems[i % 6]))
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(extensions[(i / 6 + i) % 20]));
        QFile file(watch + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(64 + i % 512, 'x')) < 0)
            return 1;
    }
    return 0;
}

int print_config(const QString &watch, const QString &dest)
{
    std::printf("rules:\n");
    for (const BenchRule &rule : bench_rules) {
        std::printf("  - locations: \"%s\"\n    filters:\n", qPrintable(watch));
        if (QLatin1String(rule.keyword) != QLatin1String("*"))
            std::printf("      - regex: '(?i)%s'\n", rule.keyword);
        std::printf("      - extension: %s\n    actions:\n      - move: \"%s/%s/\"\n", rule.file_type, qPrintable(dest),
                    rule.folder);
    }
    return 0;
}

int time_pindle(const QString &watch, const QString &dest)
{
    // With the program folder: a missing plug-in folder would be said among the times.
    QDir().mkpath(Locations::plugin_directory());
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();
    int priority = 0;
    for (const BenchRule &rule : bench_rules)
        SortingRule::create(QString::fromLatin1(rule.keyword), QString::fromLatin1(rule.file_type),
                            dest + QLatin1Char('/') + QLatin1String(rule.folder), priority++);
    const int files = QDir(watch).entryList(QDir::Files).size();

    const SorterPlugins plugins = PluginLoader::load_sorter_plugins();
    EventHandler handler(
        watch, [] {}, &plugins);
    const double cpu_start = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    handler.process_existing_files();
    const double elapsed = seconds_since(start);
    std::printf("%.6f %d %.6f\n", elapsed, files, cpu_seconds() - cpu_start);
    return 0;
}

int time_raw(const QString &watch, const QString &dest)
{
    std::unordered_map<std::string, std::string> folder_of;
    for (const BenchRule &rule : bench_rules)
        folder_of.emplace(rule.file_type, QString(dest + QLatin1Char('/') + QLatin1String(rule.folder)).toStdString());
    const std::string from = watch.toStdString();
    QDir().mkpath(dest);

    const double cpu_start = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    DIR *folder = ::opendir(from.c_str());
    if (!folder)
        return 1;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_type == DT_REG)
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    std::unordered_map<std::string, bool> made;
    for (const std::string &name : names) {
        const size_t dot = name.rfind('.');
        std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        for (char &c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const auto found = folder_of.find(extension);
        if (found == folder_of.end())
            continue;  // no rule takes it; it stays
        const std::string &target_folder = found->second;
        if (!made[target_folder])
            ::mkdir(target_folder.c_str(), 0777), made[target_folder] = true;
        if (std::rename((from + '/' + name).c_str(), (target_folder + '/' + name).c_str()) != 0)
            return 1;
    }
    const double elapsed = seconds_since(start);
    std::printf("%.6f %zu %.6f\n", elapsed, names.size(), cpu_seconds() - cpu_start);
    return 0;
}

int check(const QString &watch, const QString &dest, int count)
{
    const int left = QDir(watch).entryList(QDir::Files).size();
    int moved = 0;
    for (QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++moved;
    // Files no rule takes (the "html" ones) stay.
    if (left + moved != count || moved == 0) {
        std::fprintf(stderr, "lost files: %d left + %d moved != %d\n", left, moved, count);
        return 1;
    }
    std::printf("%d moved, %d left\n", moved, left);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: sort_pass make|config|pindle|raw|check WATCH DEST|COUNT [COUNT]\n");
        return 2;
    }
    const QString mode = args.at(1);
    if (mode == QLatin1String("make"))
        return make_files(args.at(2), args.at(3).toInt());
    if (mode == QLatin1String("config"))
        return print_config(args.at(2), args.at(3));
    if (mode == QLatin1String("pindle"))
        return time_pindle(args.at(2), args.at(3));
    if (mode == QLatin1String("raw"))
        return time_raw(args.at(2), args.at(3));
    if (mode == QLatin1String("check") && args.size() > 4)
        return check(args.at(2), args.at(3), args.at(4).toInt());
    return 2;
}
