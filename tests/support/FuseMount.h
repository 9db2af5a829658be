#pragma once

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A FUSE file system over a folder, as a network share looks to this computer: bindfs shows the
// backing folder at the mount point. What a program writes straight into the backing folder
// reaches the mount unseen by leases and change notifications, as another computer's writes
// reach a share. Mounting needs bindfs and the right to mount (root); unmounted when it ends.
class FuseMount
{
public:
    // Whether the mount was made; `why_not` says what is missing when it was not.
    bool mount(const QString &backing, const QString &mount_point, QString *why_not)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty()) {
            *why_not = QStringLiteral("bindfs is not installed");
            return false;
        }
        if (!QDir().mkpath(backing) || !QDir().mkpath(mount_point)
            || QProcess::execute(QStringLiteral("bindfs"), {backing, mount_point}) != 0) {
            *why_not = QStringLiteral("bindfs could not mount a folder here (not root, or no /dev/fuse)");
            return false;
        }
        point = mount_point;
        return true;
    }

    ~FuseMount()
    {
        if (!point.isEmpty() && QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), point}) != 0)
            QProcess::execute(QStringLiteral("umount"), {point});
    }

private:
    QString point;
};
