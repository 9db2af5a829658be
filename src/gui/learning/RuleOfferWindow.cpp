/*
 * Builds a window that deletes itself when closed, showing the offer's question with Make Rule and
 * Not Now buttons; each button closes the window and then emits its signal.
 */
#include "learning/RuleOfferWindow.h"

#include "core/Locations.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RuleOfferWindow::RuleOfferWindow(const LearnedOffer &offer, QWidget *parent)
    : QDialog(parent)
    , offer(offer)
{
    setObjectName(QStringLiteral("rule_offer"));
    setWindowTitle(QStringLiteral("OVRIN:PD - Rule Offer"));
    setWindowIcon(QIcon(Locations::app_icon_file()));
    // Deleted once closed; LearningCommands holds it in a QPointer, which then reads null.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *question = new QLabel(offer.question());
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    make_rule_button = new QPushButton(QStringLiteral("Make Rule"));
    // The default button, so Enter answers Make Rule.
    make_rule_button->setDefault(true);
    not_now_button = new QPushButton(QStringLiteral("Not Now"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(make_rule_button);
    buttons->addWidget(not_now_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // Each answer closes the window; closing it without one answers nothing.
    connect(make_rule_button, &QPushButton::clicked, this, [this] {
        // With WA_DeleteOnClose, close() only schedules deletion, so the signal emitted afterwards
        // still comes from a live object.
        close();
        emit make_rule();
    });
    connect(not_now_button, &QPushButton::clicked, this, [this] {
        close();
        emit not_now();
    });
}
