#pragma once

class QWidget;

// The Help menu's commands. Each opening builds its dialog afresh, so it always starts in its
// first state; each is modal to `window` alone, so that the tray menu stays usable.
namespace InformationCommands {

void about_show(QWidget *window);
void donate_show(QWidget *window);
void tutorial_show(QWidget *window);

}  // namespace InformationCommands
