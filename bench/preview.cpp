// Driver of bench/preview: opens the Preview Rules window (offscreen) on a watch folder with the
// rules already in the program database below OVRIN_ROOT, and times it.
//
//   preview WATCH   prints "<seconds to the first row> <seconds to the last row> <rows>"

#include "core/Locations.h"
#include "sorting/PreviewWindow.h"
#include "store/Database.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTimer>
#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: preview WATCH\n");
        return 2;
    }
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();

    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double first_row = -1;
    PreviewWindow window(QStringList{QString::fromLocal8Bit(argv[1])});
    QObject::connect(window.rows, &QStandardItemModel::rowsInserted, &window, [&] {
        if (first_row < 0)
            first_row = seconds();
    });
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!window.is_reading())
            app.quit();
    });
    poll.start(1);
    app.exec();
    std::printf("%.6f %.6f %d\n", first_row, seconds(), window.rows->rowCount());
    return 0;
}
