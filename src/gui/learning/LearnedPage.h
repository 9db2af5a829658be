#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTabWidget;

// The "Learned" tab: whether Pindle learns from the user's own moves, and what it counted and
// what the user declined, each removable.
class LearnedPage : public QWidget
{
    Q_OBJECT

public:
    explicit LearnedPage(QWidget *parent = nullptr);
    void add_to(QTabWidget *tabs);

    // Refills the table from the program database; a failure is logged and leaves it empty.
    void populate();

    QCheckBox *enabled_check = nullptr;
    QTableWidget *table = nullptr;
    QPushButton *remove_button = nullptr;

signals:
    void enabled_changed(bool on);

private:
    void remove_selected();
};
