// The Start at Login entry of the File menu.
#include "mainwindow/MainForm.h"

#include "core/StartAtLogin.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QStatusBar>

void MainForm::start_at_login(bool on)
{
    const Result<> changed = StartAtLogin::set_enabled(on);
    if (!changed.ok())
        MessageBox::warning(
            this, QStringLiteral("Start at Login"),
            QStringLiteral("Pindle could not change whether it starts at login: %1").arg(changed.error().text()));
    const bool enabled = StartAtLogin::enabled();
    actions.start_at_login->setChecked(enabled);
    // Said once, where the user looks after ticking the entry.
    if (changed.ok())
        statusBar()->showMessage(enabled ? QStringLiteral("Pindle will start in the tray when you log in.")
                                         : QStringLiteral("Pindle will not start when you log in."),
                                 10000);
}
