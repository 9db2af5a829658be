/*
 * Builds a fixed-size About window from labels stacked in one vertical layout, closed by a single
 * button. The version comes from ProgramVersion::running(). The website, LinkedIn and support
 * addresses come from the Config singleton. DialogLinks builds each link: it escapes the address
 * and makes the label open it outside the program.
 */
#include "dialogs/AboutDialog.h"

#include "core/Config.h"
#include "dialogs/DialogLinks.h"
#include "update/ProgramVersion.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("OVRIN:PD - About Us"));
    // The dialog carries no icon of its own; the title bar shows what the platform chooses.
    setWindowIcon(QIcon());
    // Fixed at 500 by 400, the window cannot be resized, so everything must fit that size; the
    // rich labels wrap long paragraphs to its width.
    setFixedSize(500, 400);
    setStyleSheet(
        QStringLiteral("QLabel { font-size: 10pt; margin-bottom: 10px; }"
                       "QLabel#title { font-size: 14pt; font-weight: bold; }"
                       "QPushButton { background-color: #4CAF50; color: white; font-size: 10pt; padding: 10px;"
                       " border: none; margin-top: 20px; }"
                       "QPushButton:hover { background-color: #45a049; }"));

    const Config &config = Config::instance();
    auto *layout = new QVBoxLayout(this);
    // The labels' own bottom margin spaces them.
    layout->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("About OVRIN:Pindle"));
    // This name matches the style sheet's QLabel#title rule, which makes this label 14pt bold
    // while the other labels keep the 10pt rule.
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    // Which build this is, as a user tells it when asking for support.
    auto *version = new QLabel(QStringLiteral("Version %1").arg(ProgramVersion::running()));
    version->setObjectName(QStringLiteral("version"));
    // Selectable with the mouse, so the version text can be copied.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);

    layout->addWidget(DialogLinks::rich_label(QStringLiteral(
        "<p>At OVRIN we are devoted to innovation that makes businesses and individuals more productive "
        "and their digital lives simpler, with solutions for today's needs and tomorrow's challenges.</p>"
        "<p>With OVRIN:Pindle we set out to change the way people organise their digital files: "
        "intuitive yet powerful tools that bring order with just a few clicks.</p>"
        "<p>To learn more about our mission and explore other innovative solutions:</p>")));

    layout->addWidget(
        DialogLinks::rich_label(DialogLinks::anchor(config.website(), QStringLiteral("Visit Our Website"))));
    layout->addWidget(
        DialogLinks::rich_label(DialogLinks::anchor(config.linkedin(), QStringLiteral("Follow Us on LinkedIn"))));
    layout->addWidget(DialogLinks::rich_label(QStringLiteral("For support, email us at: ")
                                              + DialogLinks::mail_anchor(config.support_email())));

    auto *close = new QPushButton(QStringLiteral("Close"));
    // Closing the dialog ends its exec() loop; every widget added to the layout belongs to the
    // dialog and goes with it.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close);
}
