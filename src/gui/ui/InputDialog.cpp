#include "ui/InputDialog.h"

#include <QInputDialog>
#include <utility>

namespace {
bool testing_mode = false;
QList<std::pair<QString, bool>> next_results;
QList<InputDialog::Request> recorded;
}  // namespace

QString InputDialog::getText(QWidget *parent, const QString &title, const QString &label, bool *ok)
{
    if (!testing_mode) {
        // Modal to its window alone, so that the tray menu stays usable while it is open.
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        *ok = dialog.exec() == QDialog::Accepted;
        return *ok ? dialog.textValue() : QString();
    }
    recorded.append(Request{parent, title, label});
    const auto result = next_results.isEmpty() ? std::make_pair(QString(), false) : next_results.takeFirst();
    *ok = result.second;
    return result.first;
}

void InputDialog::setTesting(bool testing)
{
    testing_mode = testing;
}
void InputDialog::setNextResult(const QString &text, bool ok)
{
    next_results.append({text, ok});
}
QList<InputDialog::Request> InputDialog::requests()
{
    return recorded;
}
void InputDialog::clearRequests()
{
    recorded.clear();
    next_results.clear();
}
