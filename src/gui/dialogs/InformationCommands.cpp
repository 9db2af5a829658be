/*
 * Builds each Help dialog on the stack and runs it modally, destroying it when it closes.
 */
#include "dialogs/InformationCommands.h"

#include "dialogs/AboutDialog.h"
#include "dialogs/DonateDialog.h"
#include "dialogs/TutorialDialog.h"

namespace {
void run_modal(QDialog &dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    // exec() returns only after the dialog closes, so the stack object outlives its window.
    dialog.exec();
}
}  // namespace

namespace InformationCommands {

void about_show(QWidget *window)
{
    AboutDialog dialog(window);
    run_modal(dialog);
}

void donate_show(QWidget *window)
{
    DonateDialog dialog(window);
    run_modal(dialog);
}

void tutorial_show(QWidget *window)
{
    TutorialDialog dialog(window);
    run_modal(dialog);
}

}  // namespace InformationCommands
