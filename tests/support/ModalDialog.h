#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// For code that runs a dialog with exec(): calls `act` with the modal dialog as soon as it is
// open. Gives up after about five seconds, so a dialog that never opens fails the test's own
// checks instead of hanging it.
inline void onNextModal(const std::function<void(QWidget *)> &act, int attempts = 250)
{
    QTimer::singleShot(20, [act, attempts] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            act(modal);
            return;
        }
        if (attempts > 0)
            onNextModal(act, attempts - 1);
    });
}
