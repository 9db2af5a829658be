#pragma once

#include <QString>
#include <functional>

class QWidget;

// The Set Default Folder command.
namespace SetDefaultFolderCommand {

// Shows the saved watch folder in boxes over `window` and lets the user choose a new one, which
// `folder_chosen` makes the current watch folder at once before it is saved.
void set_default_folder(QWidget *window, const std::function<void(const QString &folder)> &folder_chosen);

}  // namespace SetDefaultFolderCommand
