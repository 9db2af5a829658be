// The Start at Login entry of the File menu.
#include "mainwindow/MainForm.h"

#include "core/StartAtLogin.h"
#include "ui/MessageBox.h"

#include <QAction>

void MainForm::start_at_login(bool on)
{
    QString error;
    if (!StartAtLogin::set_enabled(on, &error))
        MessageBox::warning(this, QStringLiteral("Start at Login"),
                            QStringLiteral("Pindle could not change whether it starts at login: %1").arg(error));
    actions.start_at_login->setChecked(StartAtLogin::enabled());
}
