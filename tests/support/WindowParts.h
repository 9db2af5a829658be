#pragma once

#include "logs/LogTab.h"
#include "sorting/SortingCommands.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QtGlobal>

// The parts of the main window as a user finds them: the widgets by their names, the features by
// their own small interfaces. A part that is missing stops the test with its name.
namespace WindowParts {

template <typename Part>
Part *find(const QObject &window, const QString &name = QString())
{
    Part *part = window.findChild<Part *>(name);
    if (!part)
        qFatal("The window has no part %s named \"%s\"", Part::staticMetaObject.className(), qPrintable(name));
    return part;
}

inline QLabel *status_label(const QObject &window)
{
    return find<QLabel>(window, QStringLiteral("statusLabel"));
}

inline QTabWidget *tabs(const QObject &window)
{
    return find<QTabWidget>(window, QStringLiteral("tab_widget"));
}

inline QTableWidget *rules_table(const QObject &window)
{
    return find<QTableWidget>(window, QStringLiteral("rules_tab"));
}

inline LogTab *log_tab(const QObject &window)
{
    return find<LogTab>(window, QStringLiteral("log_tab"));
}

inline QToolBar *toolbar(const QObject &window)
{
    return find<QToolBar>(window, QStringLiteral("toolbar"));
}

inline QComboBox *theme_box(const QObject &window)
{
    return find<QComboBox>(window, QStringLiteral("themes_combo"));
}

inline QSystemTrayIcon *tray_icon(const QObject &window)
{
    return find<QSystemTrayIcon>(window, QStringLiteral("trayIcon"));
}

// The run controls, with the current watch folder and the worker of the current run.
inline SortingCommands *sorting(const QObject &window)
{
    return find<SortingCommands>(window, QStringLiteral("sorting"));
}

}  // namespace WindowParts
