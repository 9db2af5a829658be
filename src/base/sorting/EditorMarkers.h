#pragma once

#include "core/Path.h"
#include "sorting/FolderListing.h"

#include <QString>
#include <QStringList>

// The files that editors leave beside a document while it is open in them. Such a document is
// saved again and again while the user works on it, so it is left where it is until its marker
// is gone.
namespace EditorMarkers {

// The names of the markers that say `file_name` is open: office suites' ".~lock.{name}#", word
// processors' "~${name}" and "~$" put over the name's first two characters, vim's swap files
// ".{name}.swp", ".swo" and ".swx", and emacs's ".#{name}" (a link that may lead nowhere).
QStringList marker_names(const QString &file_name);

// Whether a marker lies beside the file at `path`: looked up on disk, or in the listing of its
// folder.
bool is_open_in_editor(const Path &path);
bool is_open_in_editor(const Path &path, const FolderListing &neighbours);

}  // namespace EditorMarkers
