/*
 * Each call makes a separate report window that frees itself when it is closed.
 */
#include "logs/ReportCommands.h"

#include "logs/ReportWindow.h"

namespace ReportCommands {

ReportWindow *showReportWindow(QWidget *window)
{
    auto *report = new ReportWindow(window);
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->show();
    return report;
}

}  // namespace ReportCommands
