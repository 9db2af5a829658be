#include "ui/FileDialog.h"

#include <QFileDialog>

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
bool testing_mode = false;
QList<QString> next_results;
QList<FileDialog::Request> recorded;
}  // namespace

bool FileDialog::answer(const Request &request, QString *result)
{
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
    testing_mode = testing;
}
void FileDialog::setNextResult(const QString &result)
{
    next_results.append(result);
}
QList<FileDialog::Request> FileDialog::requests()
{
    return recorded;
}
void FileDialog::clearRequests()
{
    recorded.clear();
    next_results.clear();
}
