#include "ui/InputDialog.h"

#include <QInputDialog>
#include <QMutex>
#include <QMutexLocker>
#include <utility>

namespace {
// The seam is a setting of the whole process: questions are asked for deep inside commands, where
// handing in a recorder would run through every signature. A lock guards it, so a test may set
// or read it from any thread; it is never held while a real dialog runs.
QMutex seam_lock;
bool testing_mode = false;
QList<std::pair<QString, bool>> next_results;
QList<InputDialog::Request> recorded;
}  // namespace

std::optional<QString> InputDialog::getText(QWidget *parent, const QString &title, const QString &label,
                                            const QString &text)
{
    QMutexLocker locker(&seam_lock);
    if (!testing_mode) {
        locker.unlock();
        // Modal to its window alone, so that the tray menu stays usable while it is open.
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextValue(text);
        dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }
    recorded.append(Request{parent, title, label, text});
    const auto result = next_results.isEmpty() ? std::make_pair(QString(), false) : next_results.takeFirst();
    if (!result.second)
        return std::nullopt;
    return result.first;
}

void InputDialog::setTesting(bool testing)
{
    const QMutexLocker locker(&seam_lock);
    testing_mode = testing;
}
void InputDialog::setNextResult(const QString &text, bool ok)
{
    const QMutexLocker locker(&seam_lock);
    next_results.append({text, ok});
}
QList<InputDialog::Request> InputDialog::requests()
{
    const QMutexLocker locker(&seam_lock);
    return recorded;
}
void InputDialog::clearRequests()
{
    const QMutexLocker locker(&seam_lock);
    recorded.clear();
    next_results.clear();
}
