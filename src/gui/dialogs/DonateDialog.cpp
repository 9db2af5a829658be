/*
 * Builds the fixed-size Donate window in one vertical layout: headed rich-text paragraphs, a
 * donation link, a line of the other addresses and a Close button. The addresses come from the
 * Config singleton, and DialogLinks turns them into anchors.
 */
#include "dialogs/DonateDialog.h"

#include "core/Config.h"
#include "dialogs/DialogLinks.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DonateDialog::DonateDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("OVRIN:PD - Donate"));
    // No icon of its own, as in the About dialog.
    setWindowIcon(QIcon());
    // At a fixed 450 by 400, the headings, the list and the links must all fit that height.
    setFixedSize(450, 400);
    // Applies to every label and button in the dialog; there is no #title rule here, since the
    // headings come from h2 and h3 markup.
    setStyleSheet(
        QStringLiteral("QLabel { font-size: 10pt; margin-bottom: 5px; }"
                       "QPushButton { font-size: 12pt; background-color: #4CAF50; color: white; border-radius: 5px;"
                       " padding: 10px 20px; margin-top: 15px; }"
                       "QPushButton:hover { background-color: #45a049; }"));

    const Config &config = Config::instance();
    auto *layout = new QVBoxLayout(this);
    // The labels' own bottom margin spaces them; more would not fit the fixed size.
    layout->setSpacing(0);

    layout->addWidget(DialogLinks::rich_label(
        QStringLiteral("<h2>Join Us in Shaping the Future</h2>"
                       "<p><b>OVRIN</b> is on a mission to simplify technology for everyday users, with tools like "
                       "OVRIN:Pindle for effortless order.</p>")));

    layout->addWidget(DialogLinks::rich_label(
        QStringLiteral("<h3>Your Support Makes a Difference</h3>"
                       "<p>Donations go straight into research and development, to improve our tools and create "
                       "new ones.<br>"
                       "With your support, we can:</p>"
                       "<ul>"
                       "<li>develop new features and tools faster,</li>"
                       "<li>reach more individuals and businesses,</li>"
                       "<li>invest in new technology and research.</li>"
                       "</ul>"
                       "<p>Every contribution counts, whatever its size.</p>")));

    layout->addWidget(DialogLinks::rich_label(DialogLinks::anchor(config.donate(), QStringLiteral("Donate Now"))));

    // The three anchors go to a single arg() call, which fills %1, %2 and %3 in one pass, so a
    // percent sign inside an escaped address is not read as a further placeholder.
    layout->addWidget(DialogLinks::rich_label(
        QStringLiteral("Discover more ways to support and engage with us:<br>%1 | %2 | %3")
            .arg(DialogLinks::anchor(config.linkedin(), QStringLiteral("LinkedIn")),
                 DialogLinks::anchor(config.website(), QStringLiteral("Our Website")),
                 DialogLinks::mail_anchor(config.support_email(), QStringLiteral("Email Support")))));

    auto *close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close);
}
