#include "ui/MessageBox.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
// The seam is a setting of the whole process: boxes are asked for deep inside commands, where
// handing in a recorder would run through every signature. A lock guards it, so a test may set
// or read it from any thread; it is never held while a real dialog runs.
QMutex seam_lock;
bool testing_mode = false;
QList<QMessageBox::StandardButton> next_answers;
QList<MessageBox::Shown> shown_boxes;
}  // namespace

void MessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    show(Kind::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton MessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton default_button)
{
    return show(Kind::Warning, parent, title, text, buttons, default_button);
}

void MessageBox::critical(QWidget *parent, const QString &title, const QString &text)
{
    show(Kind::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton MessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton default_button)
{
    return show(Kind::Question, parent, title, text, buttons, default_button);
}

QMessageBox::StandardButton MessageBox::show(Kind kind, QWidget *parent, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton default_button)
{
    {
        const QMutexLocker locker(&seam_lock);
        if (testing_mode) {
            shown_boxes.append(Shown{kind, parent, title, text});
            if (!next_answers.isEmpty())
                return next_answers.takeFirst();
            return default_button != QMessageBox::NoButton ? default_button : QMessageBox::Ok;
        }
    }
    const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical,
                                       QMessageBox::Question};
    QMessageBox box(icons[int(kind)], title, text, buttons, parent);
    box.setDefaultButton(default_button);
    // Modal to its window alone: the tray menu stays usable, and its Close can end the program.
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    // Closed without a button (the program is quitting): no answer, which no caller takes for Yes.
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
}

void MessageBox::setTesting(bool testing)
{
    const QMutexLocker locker(&seam_lock);
    testing_mode = testing;
}
void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    const QMutexLocker locker(&seam_lock);
    next_answers.append(answer);
}
QList<MessageBox::Shown> MessageBox::shown()
{
    const QMutexLocker locker(&seam_lock);
    return shown_boxes;
}
MessageBox::Shown MessageBox::last()
{
    const QMutexLocker locker(&seam_lock);
    return shown_boxes.isEmpty() ? Shown{Kind::Information, nullptr, {}, {}} : shown_boxes.last();
}
void MessageBox::clearShown()
{
    const QMutexLocker locker(&seam_lock);
    shown_boxes.clear();
    next_answers.clear();
}
