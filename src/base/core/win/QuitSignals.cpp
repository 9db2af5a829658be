#include "core/QuitSignals.h"

// Windows sends a GUI program no signals: a logoff or shutdown reaches it as window messages
// (WM_QUERYENDSESSION, WM_ENDSESSION), which are not handled here.
QuitSignals::QuitSignals(std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , quit(std::move(quit))
{ }
