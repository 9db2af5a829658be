#include "core/Locations.h"
#include "mainwindow/MainForm.h"
#include "setup/FolderSetupWindow.h"
#include "ui/RunCommand.h"
#include "ui/ScreenFit.h"

void MainForm::show_folder_setup_window()
{
    // The guide reads the saved watch folder as it is built, which fails when the program folder
    // can't be created.
    FolderSetupWindow *window = nullptr;
    if (!run_command(this, QStringLiteral("Create Defaults"),
                     [&] { window = new FolderSetupWindow(Locations::desktop_folder(), this); }))
        return;
    // Each use opens a new guide; an earlier one stays open. A closed guide is freed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    folder_setup_window = window;
    // A window of its own, so Qt places it nowhere in particular: over the main window.
    ScreenFit::centre(window, this);
    window->show();
}
