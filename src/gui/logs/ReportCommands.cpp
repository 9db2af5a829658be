// The File menu's "File Movement Report" command of MainForm.
#include "mainwindow/MainForm.h"

#include "logs/ReportWindow.h"

// Each use opens a new, modeless report window; earlier ones stay open. A closed one is freed,
// and the rows it read with it.
void MainForm::showReportWindow()
{
    reportWindow = new ReportWindow(this);
    reportWindow->setAttribute(Qt::WA_DeleteOnClose);
    reportWindow->show();
}
