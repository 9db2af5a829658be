/*
 * Builds a fixed-size dialog asking for donations: a column of rich-text labels, one of them the
 * donation link, a row of further contact links, and a close button. Every link target comes from
 * the Config singleton, and the labels are made by DialogLinks, so none of it is fixed in this
 * file.
 */
#include "dialogs/DonateDialog.h"

#include "app/Config.h"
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
    // setGeometry places it at 100, 100; setFixedSize then stops resizing, so the layout keeps its
    // proportions.
    setGeometry(100, 100, 450, 400);
    setFixedSize(450, 400);
    // The style sheet reaches every label and button inside the dialog, the close button included.
    setStyleSheet(QStringLiteral(
        "QLabel { font-size: 10pt; margin-bottom: 5px; }"
        "QPushButton { font-size: 12pt; background-color: #4CAF50; color: white; border-radius: 5px;"
        " padding: 10px 20px; margin-top: 15px; }"
        "QPushButton:hover { background-color: #45a049; }"));

    const Config &config = Config::instance();
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(DialogLinks::rich_label(QStringLiteral(
        "<h2>Join Us in Shaping the Future</h2>"
        "<p>At <b>OVRIN</b> we are on a mission to make technology simpler for everyday users. We build "
        "software such as OVRIN:Pindle that makes organising your digital life effortless.</p>")));

    layout->addWidget(DialogLinks::rich_label(QStringLiteral(
        "<h3>Your Support Makes a Difference</h3>"
        "<p>Every donation goes straight into research and development, so that we can improve the tools "
        "you already use and create new ones.</p>"
        "<p>With your support, we can:</p>"
        "<ul>"
        "<li>develop new features and tools faster,</li>"
        "<li>reach more individuals and businesses,</li>"
        "<li>invest in new technology and research.</li>"
        "</ul>"
        "<p>Every contribution counts, whatever its size.</p>")));

    layout->addWidget(DialogLinks::rich_label(DialogLinks::anchor(config.donate(), QStringLiteral("Donate Now"))));

    // One arg call with three values fills %1 to %3 in a single pass, so a "%" in one link's text
    // is not replaced by a later value.
    layout->addWidget(DialogLinks::rich_label(
        QStringLiteral("<p>Discover more ways to support and engage with us:</p><p>%1 | %2 | %3</p>")
            .arg(DialogLinks::anchor(config.linkedin(), QStringLiteral("LinkedIn")),
                 DialogLinks::anchor(config.website(), QStringLiteral("Our Website")),
                 DialogLinks::mail_anchor(config.support_email(), QStringLiteral("Email Support")))));

    // Made without a parent; addWidget reparents it to the dialog, which then owns it.
    auto *close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close);
}
