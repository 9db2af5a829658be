#pragma once

class FolderSetupWindow;
class MainForm;

// The "Create Defaults" command.
namespace FolderSetupCommand {

// Opens a new setup guide on the saved watch folder, a window of its own over `main_form` and
// freed with it; an earlier guide stays open, and a closed one is freed. After a failure to read
// the saved watch folder, which is told in a box, none.
FolderSetupWindow *show_folder_setup_window(MainForm *main_form);

}  // namespace FolderSetupCommand
