#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

// <windows.h> defines MessageBox as a macro for MessageBoxA or MessageBoxW, which would rename
// this class wherever both are seen.
#ifdef MessageBox
#undef MessageBox
#endif

// Every message box of the program goes through here. In testing mode nothing is shown: the
// box is recorded and answered with the next queued answer, or its default button.
class MessageBox
{
public:
    enum class Kind { Information, Warning, Critical, Question };
    struct Shown
    {
        Kind kind;
        QWidget *parent;
        QString title;
        QString text;
    };

    static void information(QWidget *parent, const QString &title, const QString &text);
    // With buttons other than Ok, a warning that asks how to go on; returns the answer.
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static void critical(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes
                                                    | QMessageBox::No,
                                                QMessageBox::StandardButton default_button = QMessageBox::No);

    // Test seam.
    static void setTesting(bool testing);
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static QList<Shown> shown();
    static Shown last();
    static void clearShown();

private:
    static QMessageBox::StandardButton show(Kind kind, QWidget *parent, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton default_button);
};
