#include "setup/FolderSetupCommand.h"

#include "setup/FolderSetupWindow.h"
#include "setup/SetupWindow.h"
#include "store/DefaultPath.h"
#include "ui/RunCommand.h"
#include "ui/ScreenFit.h"

namespace FolderSetupCommand {

FolderSetupWindow *show_folder_setup_window(SetupWindow &window)
{
    QWidget *main_window = window.widget();
    // Reading the saved watch folder fails when the program folder can't be created.
    FolderSetupWindow *guide = nullptr;
    if (!run_command(main_window, QStringLiteral("Create Defaults"),
                     [&] { guide = new FolderSetupWindow(load_default_path(), &window, main_window); }))
        return nullptr;
    guide->setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own, so Qt places it nowhere in particular: over the main window.
    ScreenFit::centre(guide, main_window);
    guide->show();
    return guide;
}

}  // namespace FolderSetupCommand
