#include "mainwindow/MainForm.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/DonateDialog.h"
#include "dialogs/TutorialDialog.h"

// Each opening builds the dialog afresh, so it always starts in its first state.

void MainForm::about_show()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainForm::donate_show()
{
    DonateDialog dialog(this);
    dialog.exec();
}

void MainForm::tutorial_show()
{
    TutorialDialog dialog(this);
    dialog.exec();
}
