#pragma once

#include <QString>
#include <QVector>

// What was learned from the user's own moves into one folder, table "learnedpattern": how many
// files of one extension, or with one word in their names, went there by hand, and whether the
// rule for them has been offered or declined.
struct LearnedPattern
{
    enum class Kind { Extension = 0, Keyword = 1 };
    enum class State { Counting = 0, Offered = 1, Declined = 2 };

    qint64 id = 0;
    QString destination;  // the folder, as FilePath keeps paths
    Kind kind = Kind::Extension;
    QString pattern;  // the extension without its dot, or the word, in lower case
    int count = 0;
    QString first_extension;  // Keyword: the extension of the first file counted
    bool mixed = false;       // Keyword: files of more than one extension were counted
    State state = State::Counting;

    // Creates the table in the program database where it is absent. Throws DatabaseError.
    static void create_table();
    // One more file of this pattern moved to `destination`; returns the row as it is now.
    static LearnedPattern count_move(const QString &destination, Kind kind, const QString &pattern,
                                     const QString &extension);
    static QVector<LearnedPattern> all();  // by destination, then kind and pattern
    static void set_state(qint64 id, State state);
    static void remove(qint64 id);
    // What is being counted goes; what was offered or declined stays, so it is not asked again.
    static void forget_counted();
};
