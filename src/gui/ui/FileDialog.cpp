#include "ui/FileDialog.h"

#include <QFileDialog>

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
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QString result;
    if (answer(Request{Kind::SaveFile, parent, caption, dir, filter}, &result))
        return result;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QString result;
    if (answer(Request{Kind::OpenFile, parent, caption, dir, filter}, &result))
        return result;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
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
