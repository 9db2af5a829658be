#pragma once

#include <QDesktopServices>
#include <QDialog>
#include <QString>
#include <QUrl>
#include <QVector>
#include <functional>

class QLineEdit;
class QTableView;
class ReportFilter;
class ReportModel;

// Lists the activity log of the program database one row per entry, as it stood when the window
// opened: day, title, size, the destination of a move and the kind of action. The search field
// narrows the rows; a double-click on a destination opens the folder that holds it.
class ReportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ReportWindow(QWidget *parent = nullptr);

    QLineEdit *searchField = nullptr;
    QTableView *reportTable = nullptr;
    ReportModel *reportModel = nullptr;

    void loadReportData();
    // Shows only the entries that a search kept.
    void populateReportTable(const QVector<qint64> &ids);
    // An empty text shows every entry at once; any other is searched on the filter's thread, and
    // its result is shown unless a later text has overtaken it.
    void filterReportData(const QString &text);
    void openFileLocation(int row, int column);

    static QString formatFileSize(double size);
    // The text after the last " to " of a message that reports a move (the whole message when
    // there is none), otherwise "N/A".
    static QString destinationOf(const QString &message);
    static QString actionOf(const QString &message);  // "Move" or "Other"

    // How a folder is opened: by the desktop; a test hands in its own.
    std::function<void(const QUrl &)> openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

private:
    ReportFilter *filter = nullptr;
    quint64 latest_search = 0;  // 0 while every entry is shown
};
