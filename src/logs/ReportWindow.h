#pragma once

#include "store/Log.h"

#include <QDialog>
#include <QString>
#include <QVector>
#include <functional>

class QLineEdit;
class QTableWidget;
class QUrl;

// Lists the activity log of the program database one row per entry, as read when the window
// opened: day, title, size, the destination of a move and the kind of action. The search
// field narrows the rows; a double-click on a destination opens the folder that holds it.
class ReportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ReportWindow(QWidget *parent = nullptr);

    QVector<Log::DayEntry> fullReportData;
    QLineEdit *searchField = nullptr;
    QTableWidget *reportTable = nullptr;

    void loadReportData();
    void populateReportTable(const QVector<Log::DayEntry> &rows);
    void filterReportData(const QString &text);
    void openFileLocation(int row, int column);

    static QString formatFileSize(double size);
    // The text after the last " to " of a message that reports a move (the whole message when
    // there is none), otherwise "N/A".
    static QString destinationOf(const QString &message);
    static QString actionOf(const QString &message);  // "Move" or "Other"

    // Test seam: when set, a folder to open is handed to the hook instead of the desktop.
    static void setOpenUrlHook(std::function<void(const QUrl &)> hook);
};
