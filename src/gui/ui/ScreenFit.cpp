#include "ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Room that a window manager's frame and title bar may take around the client area.
const QSize frame_allowance(16, 48);

QRect available_near(const QWidget *near)
{
    QScreen *screen = near ? QGuiApplication::screenAt(near->geometry().center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The window's frame; before it is shown the frame is not known, and room for one is counted.
QRect frame_of(const QWidget *window)
{
    if (window->isVisible())
        return window->frameGeometry();
    return QRect(window->pos(), window->size() + frame_allowance);
}

// The rectangle moved (not resized) so that as much of it as fits lies within `area`, its
// top-left corner first.
QRect moved_into(QRect rect, const QRect &area)
{
    rect.moveRight(qMin(rect.right(), area.right()));
    rect.moveBottom(qMin(rect.bottom(), area.bottom()));
    rect.moveLeft(qMax(rect.left(), area.left()));
    rect.moveTop(qMax(rect.top(), area.top()));
    return rect;
}
}  // namespace

QSize ScreenFit::fitting(const QSize &wanted, const QWidget *near)
{
    return wanted.boundedTo(available_near(near).size() - frame_allowance);
}

void ScreenFit::centre(QWidget *window, const QWidget *over)
{
    const bool over_window = over && over->isVisible();
    const QRect area = available_near(over_window ? over : nullptr);
    QRect frame = frame_of(window);
    frame.moveCenter(over_window ? over->frameGeometry().center() : area.center());
    window->move(moved_into(frame, area).topLeft());
}

void ScreenFit::keep_on_screen(QWidget *window)
{
    QScreen *best = nullptr;
    int best_area = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame_of(window));
        if (shared.width() * shared.height() > best_area) {
            best_area = shared.width() * shared.height();
            best = screen;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    if (!best)
        return;
    const QRect area = best->availableGeometry();
    window->resize(window->size().boundedTo(area.size() - frame_allowance).expandedTo(window->minimumSize()));
    window->move(moved_into(frame_of(window), area).topLeft());
}
