#include "setup/FolderSetupCommand.h"

#include "mainwindow/MainForm.h"
#include "setup/FolderSetupWindow.h"
#include "store/DefaultPath.h"
#include "ui/RunCommand.h"
#include "ui/ScreenFit.h"

namespace FolderSetupCommand {

FolderSetupWindow *show_folder_setup_window(MainForm *main_form)
{
    // Reading the saved watch folder fails when the program folder can't be created.
    FolderSetupWindow *window = nullptr;
    if (!run_command(main_form, QStringLiteral("Create Defaults"),
                     [&] { window = new FolderSetupWindow(load_default_path(), main_form, main_form); }))
        return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own, so Qt places it nowhere in particular: over the main window.
    ScreenFit::centre(window, main_form);
    window->show();
    return window;
}

}  // namespace FolderSetupCommand
