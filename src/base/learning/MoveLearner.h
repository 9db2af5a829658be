#pragma once

#include "FileSystemWatcher.h"
#include "core/Clock.h"
#include "learning/FileSizes.h"
#include "learning/LearnedOffer.h"
#include "learning/MovePairing.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <memory>

// Notices the files the user moves by hand out of the watch folders into the learning folders,
// with a watcher of its own on those folders alone (not their subfolders), counts them by
// extension and by the words of their names, and offers a rule once three alike went to one
// folder. Pindle's own moves are not counted. Lives on the GUI thread; asleep while nothing moves.
class MoveLearner : public QObject
{
    Q_OBJECT

public:
    static constexpr int offer_after = 3;

    explicit MoveLearner(const Clock &clock = Clock::steady(), QObject *parent = nullptr);
    ~MoveLearner() override;

    // Watches the watch folders and the learning folders (again, when it runs already). Returns
    // false, with one ERROR line, when the watcher cannot start or the database cannot be used.
    bool start(const QStringList &watch_folders);
    void stop();
    bool running() const { return watcher != nullptr; }
    const QStringList &learning_folders() const { return learning; }

    // One notification, as the watcher's thread posts it.
    void on_event(const FileSystemEvent &event);

signals:
    void offered(const LearnedOffer &offer);
    // What is counted changed.
    void learned();

private:
    bool in_watch_folder(const Path &path) const;
    bool in_learning_folder(const Path &path) const;
    void arrived(const Path &path);
    void counted_move(const ManualMove &move);
    void offer_for(const ManualMove &move, const QVector<LearnedPattern> &patterns);
    void arm_pairing();

    MovePairing pairing;
    FileSizes sizes;
    QTimer pairing_timer;  // runs only while a deletion waits for its pair
    const Clock &clock;
    std::unique_ptr<FileSystemWatcher> watcher;
    QVector<Path> watch_paths;
    QVector<Path> learning_paths;
    QStringList learning;
};
