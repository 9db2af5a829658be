#pragma once

#include "sorting/SortRule.h"

#include <QString>

// The base class of every plug-in. A plug-in module (PluginModule.h) lists the plug-in classes it
// holds; at start, before any window exists, the program makes one instance of each and keeps it
// until it ends.
//
// The program tells each instance, in the order the instances were made, of every file it sorts.
// Both hooks are called on the sorting worker's thread, never on the GUI thread, and never two at
// once: at most one worker runs at a time. Sorting waits while a hook runs, so keep them short.
// An exception that leaves a hook is written to the diagnostic log as an ERROR line; the other
// plug-ins are told all the same, and sorting goes on.
//
// Paths are texts as the program keeps them: absolute, with the platform's separators. On Linux a
// byte of a name that is not UTF-8 stands in the text as one character in U+DC80..U+DCFF.
class PindlePlugin
{
public:
    virtual ~PindlePlugin() = default;

    // The sorting starts on the file at `file_path`, lying in the watch folder; no rule has been
    // tried yet, and none may match.
    virtual void on_file_detected(const QString & /*file_path*/) { }

    // The file was moved by `rule` and now lies at `file_path`, in the rule's destination.
    virtual void on_sort_rule_applied(const QString & /*file_path*/, const SortRule & /*rule*/) { }
};
