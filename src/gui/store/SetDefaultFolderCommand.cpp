/*
 * Shows the saved watch folder, asks whether to pick a new one, and hands the chosen folder to the
 * caller before saving it and showing the result.
 */
#include "store/SetDefaultFolderCommand.h"

#include "store/DefaultPath.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

namespace SetDefaultFolderCommand {

void set_default_folder(QWidget *window, const std::function<void(const QString &folder)> &folder_chosen)
{
    const QString title = QStringLiteral("Current Save Folder");
    QString saved_path;
    if (!run_command(window, title, [&] { saved_path = load_default_path(); }))
        return;

    const QString question = QStringLiteral("Current Save Folder: ") + saved_path
        + QStringLiteral("\n\nDo you want to select a new save folder?"
                         "\n\nClick Yes to select a new save folder."
                         "\n\nClick No to continue using the one listed.");
    // No is the default button, and any answer but Yes leaves the folder as it is.
    if (MessageBox::question(window, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes) {
        MessageBox::information(window, QStringLiteral("Info"), QStringLiteral("No changes made to the save folder."));
        return;
    }

    const QString folder = FileDialog::getExistingDirectory(window, QStringLiteral("Select Directory"), saved_path);
    // A cancelled folder dialog ends the command without any message.
    if (folder.isEmpty())
        return;
    folder_chosen(folder);
    save_default_path(folder);
    // The path is read back from the store, so the last box shows what is now saved.
    if (!run_command(window, title, [&] { saved_path = load_default_path(); }))
        return;
    MessageBox::information(window, title, QStringLiteral("Current Save Folder: ") + saved_path);
}

}  // namespace SetDefaultFolderCommand
