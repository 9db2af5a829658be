#pragma once

#include <QComboBox>

// The theme box: the window without a theme ("Default") and the stored themes by name. Picking
// one styles `window`; the box always names the look the window has, and the theme picked last
// is applied again at start while it is offered.
class ThemeBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ThemeBox(QWidget *window, QWidget *parent = nullptr);

    // Whether the theme was found and applied; otherwise the window keeps its look.
    bool apply_theme(const QString &theme_name);
    void restore_theme();

private:
    QWidget *const styled_window;
    int applied_theme_index = 0;  // the entry whose look the window has
};
