// The update download alone: AsyncDownloadThread fetches one archive (and its signature) into a
// file, the way the update step does, and prints "seconds bytes peak_rss_kib".
//   update_download URL FILE   (OVRIN_ROOT's pindle.ini supplies [hub] ca_file and timeout_ms)
#include "update/AsyncDownloadThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: update_download URL FILE\n");
        return 2;
    }
    AsyncDownloadThread download(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    int status = 0;
    QObject::connect(&download, &AsyncDownloadThread::download_error, [&status](const QString &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        status = 1;
    });
    QObject::connect(&download, &QThread::finished, &application, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    download.start();
    application.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %lld %ld\n", seconds, QFileInfo(QString::fromLocal8Bit(argv[2])).size(), usage.ru_maxrss);
    return status;
}
