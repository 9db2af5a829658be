#include "core/SingleInstance.h"

#include "core/DiagnosticLog.h"
#include "core/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
const int kAnswerWithinMs = 2000;

// Two suite roots of one user, or two users, never share a name.
QString name_for(const QString &program_folder)
{
    const QByteArray folder = QDir(program_folder).absolutePath().toUtf8();
    return QStringLiteral("pindle-")
        + QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

}  // namespace

SingleInstance::SingleInstance(const QString &program_folder)
    : program_folder(program_folder)
    , lock_file(QDir(program_folder).filePath(QStringLiteral("pindle.lock")))
    , lock(lock_file)
    , server_name(name_for(program_folder))
{
    // A lock whose process is gone is stale at once; one of a running process never is.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError) {
        DiagnosticLog::error(QStringLiteral("Cannot use the lock file %1; a second start will not be noticed.")
                                 .arg(QDir::toNativeSeparators(lock_file)));
        return true;
    }
    if (holder_runs())
        return false;
    // The lock is stale, yet QLockFile could not take it over: the folder can't be written, and
    // nothing that this program keeps there could be either.
    QFile stale(lock_file);
    if (stale.remove() && lock.tryLock(0))
        return true;
    throw Error(QStringLiteral("Cannot write in the folder %1: %2")
                    .arg(QDir::toNativeSeparators(program_folder), stale.errorString()));
}

bool SingleInstance::holder_runs()
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return true;  // being written by a start right now
    if (host != QSysInfo::machineHostName())
        return true;  // another machine's, on a shared folder: not ours to judge
#ifdef Q_OS_WIN
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

bool SingleInstance::ask_to_show()
{
    QElapsedTimer waited;
    waited.start();
    const auto left = [&waited] { return int(qMax<qint64>(0, kAnswerWithinMs - waited.elapsed())); };
    do {
        QLocalSocket socket;
        socket.connectToServer(server_name);
        if (socket.waitForConnected(left())) {
            // A stopped program's socket still takes the request; only its answer tells.
            socket.write(kShow);
            QByteArray answer;
            while (socket.waitForReadyRead(left())) {
                answer += socket.readAll();
                if (answer.contains(kShown))
                    return true;
            }
            return false;
        }
        QThread::msleep(100);
    } while (left() > 0);
    return false;
}

void SingleInstance::listen(std::function<void()> show)
{
    server = std::make_unique<QLocalServer>();
    // Only this process holds the lock, so a socket file left by a crash is no one's.
    QLocalServer::removeServer(server_name);
    if (!server->listen(server_name)) {
        DiagnosticLog::error(
            QStringLiteral("Cannot listen for later starts on %1: %2").arg(server_name, server->errorString()));
        return;
    }
    DiagnosticLog::debug(QStringLiteral("Listening for later starts on %1.").arg(server->fullServerName()));
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this, show] {
        while (QLocalSocket *caller = server->nextPendingConnection()) {
            // The caller writes its request and goes; what it wrote is read before the socket goes.
            const auto read = [caller, show] {
                if (caller->bytesAvailable() >= kShow.size() && caller->readAll().contains(kShow)) {
                    DiagnosticLog::debug(QStringLiteral("Another start asked for the window."));
                    show();
                    caller->write(kShown);
                    caller->flush();
                }
            };
            QObject::connect(caller, &QLocalSocket::readyRead, caller, read);
            QObject::connect(caller, &QLocalSocket::disconnected, caller, [caller, read] {
                read();
                caller->deleteLater();
            });
            read();
        }
    });
}
