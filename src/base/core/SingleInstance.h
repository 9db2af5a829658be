#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

// One running program per user and suite root. The first start holds a lock file in the program
// folder and listens on a local socket named after that folder; a later start finds the lock
// taken and asks the first, through the socket, to show its window. A lock left by a program
// that crashed is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &program_folder);
    ~SingleInstance();

    // True when this process now holds the lock, or the lock can't be used at all (then the
    // program runs unguarded, which beats not running); false when another instance holds it.
    bool acquire();

    // Asks the running instance to show its window, waiting a few seconds for it to listen
    // (it may itself be starting). False when it could not be reached.
    bool ask_to_show();

    // Listens for later starts; `show` runs on this thread for each of them.
    void listen(std::function<void()> show);

private:
    const QString lock_file;
    QLockFile lock;
    const QString server_name;
    std::unique_ptr<QLocalServer> server;
};
