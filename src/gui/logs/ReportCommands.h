#pragma once

class QWidget;
class ReportWindow;

// The File menu's "File Movement Report" command.
namespace ReportCommands {

// Opens a new, modeless report window as a child of `window`; earlier ones stay open. A closed one
// is freed, and the rows it read with it.
ReportWindow *showReportWindow(QWidget *window);

}  // namespace ReportCommands
