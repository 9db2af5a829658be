// The File menu's "File Movement Report" command of MainForm.
#include "app/MainForm.h"

#include "logs/ReportWindow.h"

// Each use opens a new, modeless report window; earlier ones stay open.
void MainForm::showReportWindow()
{
    reportWindow = new ReportWindow(this);
    reportWindow->show();
}
