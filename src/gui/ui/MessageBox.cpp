#include "ui/MessageBox.h"

namespace {
bool testing_mode = false;
QList<QMessageBox::StandardButton> next_answers;
QList<MessageBox::Shown> shown_boxes;
}  // namespace

void MessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    show(Kind::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void MessageBox::warning(QWidget *parent, const QString &title, const QString &text)
{
    show(Kind::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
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
    if (testing_mode) {
        shown_boxes.append(Shown{kind, parent, title, text});
        if (!next_answers.isEmpty())
            return next_answers.takeFirst();
        return default_button != QMessageBox::NoButton ? default_button : QMessageBox::Ok;
    }
    switch (kind) {
    case Kind::Information: return QMessageBox::information(parent, title, text, buttons, default_button);
    case Kind::Warning: return QMessageBox::warning(parent, title, text, buttons, default_button);
    case Kind::Critical: return QMessageBox::critical(parent, title, text, buttons, default_button);
    case Kind::Question: return QMessageBox::question(parent, title, text, buttons, default_button);
    }
    return QMessageBox::NoButton;
}

void MessageBox::setTesting(bool testing)
{
    testing_mode = testing;
}
void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    next_answers.append(answer);
}
QList<MessageBox::Shown> MessageBox::shown()
{
    return shown_boxes;
}
MessageBox::Shown MessageBox::last()
{
    return shown_boxes.isEmpty() ? Shown{Kind::Information, nullptr, {}, {}} : shown_boxes.last();
}
void MessageBox::clearShown()
{
    shown_boxes.clear();
    next_answers.clear();
}
