#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QMutex>
#include <QMutexLocker>

namespace {
// The file dialog as Qt's own static functions make it, but modal to its window alone, so that
// the tray menu stays usable while it is open.
QString ask(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
            QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
}  // namespace

namespace {
// The seam is a setting of the whole process: choosers are asked for deep inside commands, where
// handing in a recorder would run through every signature. A lock guards it, so a test may set
// or read it from any thread; it is never held while a real dialog runs.
QMutex seam_lock;
bool testing_mode = false;
QList<QString> next_results;
QList<FileDialog::Request> recorded;
}  // namespace

bool FileDialog::answer(const Request &request, QString *result)
{
    const QMutexLocker locker(&seam_lock);
    if (!testing_mode)
        return false;
    recorded.append(request);
    *result = next_results.isEmpty() ? QString() : next_results.takeFirst();
    return true;
}

QString FileDialog::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    QString result;
    if (answer(Request{Kind::ExistingDirectory, parent, caption, dir, {}}, &result))
        return result;
    return ask(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QString result;
    if (answer(Request{Kind::SaveFile, parent, caption, dir, filter}, &result))
        return result;
    return ask(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QString result;
    if (answer(Request{Kind::OpenFile, parent, caption, dir, filter}, &result))
        return result;
    return ask(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

void FileDialog::setTesting(bool testing)
{
    const QMutexLocker locker(&seam_lock);
    testing_mode = testing;
}
void FileDialog::setNextResult(const QString &result)
{
    const QMutexLocker locker(&seam_lock);
    next_results.append(result);
}
QList<FileDialog::Request> FileDialog::requests()
{
    const QMutexLocker locker(&seam_lock);
    return recorded;
}
void FileDialog::clearRequests()
{
    const QMutexLocker locker(&seam_lock);
    recorded.clear();
    next_results.clear();
}
