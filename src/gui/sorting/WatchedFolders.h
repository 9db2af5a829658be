#pragma once

#include <QString>
#include <QStringList>

// The folders a run goes over: the current watch folder first, then the enabled further ones.
namespace WatchedFolders {

// `current` followed by the enabled further folders, in list order; a further folder that is
// the current one under any name is left out. Throws DatabaseError.
QStringList with_further(const QString &current);

// The first folder as people read it, and how many more there are: "/home/ann/Desktop",
// "/home/ann/Desktop and 1 more folder", "/home/ann/Desktop and 2 more folders".
QString named(const QStringList &folders);

// How many regular files, or links to one, lie directly in the folders; of a folder that can't be
// read to its end, those listed. Reads every folder, which can take long on a slow share.
int files_lying_in(const QStringList &folders);

}  // namespace WatchedFolders
