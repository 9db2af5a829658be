// The Set Default Folder command of the main window: shows the saved watch folder and lets the
// user choose a new one, which becomes the current watch folder at once.
#include "mainwindow/MainForm.h"

#include "store/DefaultPath.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QLabel>

void MainForm::set_default_folder()
{
    const QString title = QStringLiteral("Current Save Folder");
    QString saved_path;
    if (!run_command(this, title, [&] { saved_path = load_default_path(); }))
        return;

    const QString question = QStringLiteral("Current Save Folder: ") + saved_path
        + QStringLiteral("\n\nDo you want to select a new save folder?"
                         "\n\nClick Yes to select a new save folder."
                         "\n\nClick No to continue using the one listed.");
    if (MessageBox::question(this, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes) {
        MessageBox::information(this, QStringLiteral("Info"), QStringLiteral("No changes made to the save folder."));
        return;
    }

    const QString folder = FileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), saved_path);
    if (folder.isEmpty())
        return;
    desktop_path = folder;
    statusLabel->setText(QStringLiteral("Default Path: ") + folder);
    save_default_path(folder);
    if (!run_command(this, title, [&] { saved_path = load_default_path(); }))
        return;
    MessageBox::information(this, title, QStringLiteral("Current Save Folder: ") + saved_path);
}
