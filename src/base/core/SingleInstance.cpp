#include "core/SingleInstance.h"

#include "core/DiagnosticLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");

// Two suite roots of one user, or two users, never share a name.
QString name_for(const QString &program_folder)
{
    const QByteArray folder = QDir(program_folder).absolutePath().toUtf8();
    return QStringLiteral("pindle-")
        + QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

}  // namespace

SingleInstance::SingleInstance(const QString &program_folder)
    : lock_file(QDir(program_folder).filePath(QStringLiteral("pindle.lock")))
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
    if (lock.error() == QLockFile::LockFailedError)
        return false;
    DiagnosticLog::error(QStringLiteral("Cannot use the lock file %1; a second start will not be noticed.")
                             .arg(QDir::toNativeSeparators(lock_file)));
    return true;
}

bool SingleInstance::ask_to_show()
{
    QElapsedTimer waited;
    waited.start();
    do {
        QLocalSocket socket;
        socket.connectToServer(server_name);
        if (socket.waitForConnected(1000)) {
            socket.write(kShow);
            return socket.waitForBytesWritten(1000);
        }
        QThread::msleep(200);
    } while (waited.elapsed() < 10000);
    return false;
}

void SingleInstance::listen(std::function<void()> show)
{
    server = std::make_unique<QLocalServer>();
    // Only this process holds the lock, so a socket file left by a crash is no one's.
    QLocalServer::removeServer(server_name);
    if (!server->listen(server_name)) {
        DiagnosticLog::error(QStringLiteral("Cannot listen for later starts on %1: %2")
                                 .arg(server_name, server->errorString()));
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
