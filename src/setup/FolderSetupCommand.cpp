#include "app/Locations.h"
#include "app/MainForm.h"
#include "setup/FolderSetupWindow.h"

void MainForm::show_folder_setup_window()
{
    // Each use opens a new guide; an earlier one stays open. A closed guide is freed, and the
    // guides go when the main window goes.
    auto *window = new FolderSetupWindow(Locations::desktop_folder(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QObject::destroyed, window, [window] { delete window; });
    connect(window, &QObject::destroyed, this, [this, window] {
        if (folder_setup_window == window)
            folder_setup_window = nullptr;
    });
    folder_setup_window = window;
    window->show();
}
