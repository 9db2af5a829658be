#include "dialogs/AboutDialog.h"
#include "dialogs/DonateDialog.h"
#include "dialogs/TutorialDialog.h"
#include "mainwindow/MainForm.h"

// Each opening builds the dialog afresh, so it always starts in its first state. Each is modal to
// the main window alone, so that the tray menu stays usable.

void MainForm::about_show()
{
    AboutDialog dialog(this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
}

void MainForm::donate_show()
{
    DonateDialog dialog(this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
}

void MainForm::tutorial_show()
{
    TutorialDialog dialog(this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
}
