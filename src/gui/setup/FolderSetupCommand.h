#pragma once

class FolderSetupWindow;
class SetupWindow;

// The "Create Defaults" command.
namespace FolderSetupCommand {

// Opens a new setup guide on the saved watch folder, a window of its own over `window` and freed
// with it; an earlier guide stays open, and a closed one is freed. After a failure to read the
// saved watch folder, which is told in a box, none.
FolderSetupWindow *show_folder_setup_window(SetupWindow &window);

}  // namespace FolderSetupCommand
