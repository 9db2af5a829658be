#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

// One running program per user and suite root. The first start holds a lock file in the program
// folder and listens on a local socket named after that folder; a later start finds the lock
// taken and asks the first, through the socket, to show its window; the first answers once it
// has. A lock left by a program that crashed is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &program_folder);
    ~SingleInstance();

    // True when this process now holds the lock, or the lock can't be used at all (then the
    // program runs unguarded, which beats not running); false when another instance holds it.
    // Throws Error naming the program folder when a lock left by a program that ended can't be
    // removed, because the folder can't be written.
    bool acquire();

    // Asks the running instance to show its window. True only when it answered, within 2 s, that
    // it did; a stopped or hung instance, or one still starting, gives false.
    bool ask_to_show();

    // Listens for later starts; `show` runs on this thread for each of them, and the caller is
    // told once it has run.
    void listen(std::function<void()> show);

private:
    // Whether the process that holds the lock file (as the file names it) still runs here.
    bool holder_runs();

    const QString program_folder;
    const QString lock_file;
    QLockFile lock;
    const QString server_name;
    std::unique_ptr<QLocalServer> server;
};
