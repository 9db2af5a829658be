// The Set Default Folder command of the main window: shows the saved watch folder and lets the
// user choose a new one, which becomes the current watch folder at once.
#include "mainwindow/MainForm.h"

#include "core/DiagnosticLog.h"
#include "sorting/SortingThread.h"
#include "store/DefaultPath.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QAction>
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
    // Continuous sorting moves to the new folder at once, as Toggle Sorting twice would: the
    // running worker ends, and a new one watches the folder chosen.
    if (actions.toggle_sorting->isChecked()) {
        sorting_thread->stop();
        sorting_thread->wait();
        DiagnosticLog::debug(QStringLiteral("Sorting Stopped"));
        start_worker(false);
        DiagnosticLog::debug(QStringLiteral("Sorting Started"));
        show_sorting_state();
    }
    statusLabel->setText(QStringLiteral("Default Path: ") + folder);
    save_default_path(folder);
    if (!run_command(this, title, [&] { saved_path = load_default_path(); }))
        return;
    MessageBox::information(this, title, QStringLiteral("Current Save Folder: ") + saved_path);
}
