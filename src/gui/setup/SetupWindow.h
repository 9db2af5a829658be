#pragma once

class QWidget;

// What the setup guide needs from the window it serves.
class SetupWindow
{
public:
    virtual ~SetupWindow() = default;

    // The window the guide opens over and goes with, and the parent of the command's boxes.
    virtual QWidget *widget() = 0;
    // The guide stored file types and rules: the tabs show the store anew.
    virtual void populate_rules() = 0;
    virtual void populate_logs() = 0;
};
