#pragma once

#include <QSize>

class QWidget;

// Sizes and places windows so that they fit the screen they open on, down to 1024 x 768.
class ScreenFit
{
public:
    // The wanted size, made smaller where the available screen area (less room for the window
    // frame) is smaller; the screen is the one under `near`, else the primary one.
    static QSize fitting(const QSize &wanted, const QWidget *near = nullptr);

    // Moves a top-level window so that it is centred over `over`
    // (a window, when it is shown) or else over the screen, and lies wholly on that screen.
    static void centre(QWidget *window, const QWidget *over);

    // Moves and shrinks a window's frame geometry so that it lies wholly on the screen that
    // shows most of it, or on the primary screen when none does.
    static void keep_on_screen(QWidget *window);
};
