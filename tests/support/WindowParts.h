#pragma once

#include "logs/LogTab.h"
#include "rules/RulesTab.h"
#include "sorting/SortingCommands.h"
#include "suite/ThemeBox.h"

#include <QAction>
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

inline RulesTab *rules_table(const QObject &window)
{
    return find<RulesTab>(window, QStringLiteral("rules_tab"));
}

inline LogTab *log_tab(const QObject &window)
{
    return find<LogTab>(window, QStringLiteral("log_tab"));
}

inline QToolBar *toolbar(const QObject &window)
{
    return find<QToolBar>(window, QStringLiteral("toolbar"));
}

inline ThemeBox *theme_box(const QObject &window)
{
    return find<ThemeBox>(window, QStringLiteral("themes_combo"));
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

// A command of the window, by the name of its handler ("add_rule", "toggle_sorting", ...).
inline QAction *action(const QObject &window, const QString &command)
{
    return find<QAction>(window, command);
}

// Gives the command as the user does, through its action: a disabled one does nothing.
inline void trigger(const QObject &window, const QString &command)
{
    action(window, command)->trigger();
}

}  // namespace WindowParts
