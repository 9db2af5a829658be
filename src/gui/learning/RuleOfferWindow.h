#pragma once

#include "learning/LearnedOffer.h"

#include <QDialog>

class QPushButton;

// The rule offered from the user's own moves, with its two answers. A dialog shown without
// modality: the tray notification that announces the offer cannot carry buttons, and the user may
// answer later or not at all (closing it answers nothing).
class RuleOfferWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RuleOfferWindow(const LearnedOffer &offer, QWidget *parent = nullptr);

    const LearnedOffer offer;
    QPushButton *make_rule_button = nullptr;
    QPushButton *not_now_button = nullptr;

signals:
    void make_rule();
    void not_now();
};
