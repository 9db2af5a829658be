/*
 * Connects the learner, the Learned tab and the offer window. The constructor adds the page to the
 * tabs, makes sure the pattern table exists, sets the check from Config and starts the learner if
 * learning is on. Each offer from the learner is kept in pending, then announced in the tray or
 * shown at once. show_offer turns it into a RuleOfferWindow, whose answers lead to make_rule or
 * decline, and every change of state ends in page_->populate().
 */
#include "learning/LearningCommands.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "learning/LearnedPage.h"
#include "learning/MoveLearner.h"
#include "learning/RuleOfferWindow.h"
#include "rules/RuleDialog.h"
#include "store/DatabaseError.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSystemTrayIcon>

// Parented to the window, so it is destroyed with it.
LearningCommands::LearningCommands(QWidget *window, QSystemTrayIcon *tray, QTabWidget *tabs,
                                   std::function<QStringList()> watch_folders, std::function<void()> rules_changed)
    : QObject(window)
    , window(window)
    , tray(tray)
    , watch_folders(std::move(watch_folders))
    , rules_changed(std::move(rules_changed))
    , learner_(std::make_unique<MoveLearner>())
    , page_(new LearnedPage)
{
    page_->add_to(tabs);
    try {
        LearnedPattern::create_table();  // read by the Learned tab, learning on or off
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Learning could not use the program database: %1").arg(error.text()));
    }
    const bool on = Config::instance().learning_enabled();
    // Set before the connection below, so this first toggle does not call set_enabled and write
    // the setting back.
    page_->enabled_check->setChecked(on);
    connect(page_, &LearnedPage::enabled_changed, this, &LearningCommands::set_enabled);
    connect(learner_.get(), &MoveLearner::learned, page_, &LearnedPage::populate);
    connect(learner_.get(), &MoveLearner::offered, this, &LearningCommands::offered);
    if (tray)
        connect(tray, &QSystemTrayIcon::messageClicked, this, &LearningCommands::show_offer);
    if (on)
        start_learner();
    page_->populate();
}

// Defined here, where MoveLearner is complete, as the destructor of the unique_ptr member
// requires.
LearningCommands::~LearningCommands() = default;

// Off forgets what was counted; what was declined stays declined.
void LearningCommands::set_enabled(bool on)
{
    // Stored first, so the setting holds even if starting the learner fails and the failure is
    // only logged.
    Config::instance().set_learning_enabled(on);
    if (on) {
        start_learner();
    } else {
        learner_->stop();
        try {
            LearnedPattern::forget_counted();
        } catch (const DatabaseError &error) {
            DiagnosticLog::error(QStringLiteral("Learning could not use the program database: %1").arg(error.text()));
        }
    }
    page_->populate();
}

void LearningCommands::watch_again()
{
    // Restarts only a learner that is already running, so a change of folders while learning is
    // off starts nothing; watch_folders is read anew at each start.
    if (learner_->running())
        start_learner();
}

void LearningCommands::start_learner()
{
    try {
        learner_->start(watch_folders());
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Learning could not use the program database: %1").arg(error.text()));
    }
}

void LearningCommands::offered(const LearnedOffer &offer)
{
    // A newer offer replaces an unanswered one, so only the latest can be brought up.
    pending = offer;
    if (tray && QSystemTrayIcon::supportsMessages() && tray->isVisible())
        tray->showMessage(Config::instance().program_name, offer.question(), QSystemTrayIcon::Information);
    else
        show_offer();  // no notification to click: the offer shows at once
}

// The tray's notifications share one click: while an offer waits, a click on any brings it up.
void LearningCommands::show_offer()
{
    if (!pending)
        return;
    // With WA_DeleteOnClose the old window deletes itself, and the QPointer then reads null.
    if (offer_window_)
        offer_window_->close();
    // Copied before pending is reset, since both lambdas capture it by value.
    const LearnedOffer offer = *pending;
    offer_window_ = new RuleOfferWindow(offer, window);
    connect(offer_window_, &RuleOfferWindow::make_rule, this, [this, offer] { make_rule(offer); });
    connect(offer_window_, &RuleOfferWindow::not_now, this, [this, offer] {
        decline(offer);
        page_->populate();
    });
    pending.reset();
    offer_window_->show();
    offer_window_->raise();
    offer_window_->activateWindow();
}

// Add Rule, filled in with what the user did; nothing is stored unless the user saves.
void LearningCommands::make_rule(const LearnedOffer &offer)
{
    bool saved = false;
    try {
        RuleDialog dialog(std::nullopt, window);
        dialog.setWindowModality(Qt::WindowModal);
        // For an extension pattern pdf, the form gets keyword '*' and file type 'pdf'; for a word
        // pattern invoice, it gets keyword 'invoice' and type 'all'.
        const bool by_extension = offer.kind == LearnedPattern::Kind::Extension;
        dialog.keywordInput->setText(by_extension ? QStringLiteral("*") : offer.pattern);
        const QString file_type = by_extension ? offer.pattern : QStringLiteral("all");
        // MatchFixedString compares without regard to case, so 'PDF' selects an entry 'pdf'; a
        // type not in the list is passed to setCurrentText instead.
        const int known = dialog.fileTypeInput->findText(file_type, Qt::MatchFixedString);
        if (known >= 0)
            dialog.fileTypeInput->setCurrentIndex(known);
        else
            dialog.fileTypeInput->setCurrentText(file_type);
        dialog.destinationInput->setText(offer.destination);
        saved = dialog.exec() == QDialog::Accepted;
    } catch (const DatabaseError &error) {
        MessageBox::warning(window, QStringLiteral("Add Rule"), error.text());
        return;
    }
    // A cancelled editor counts as declining the offer, whereas a database failure above returned
    // without declining.
    if (!saved) {
        decline(offer);
        page_->populate();
        return;
    }
    rules_changed();
    MessageBox::information(window, QStringLiteral("Add Rule"), QStringLiteral("Rule added successfully."));
}

void LearningCommands::decline(const LearnedOffer &offer)
{
    try {
        LearnedPattern::set_state(offer.pattern_id, LearnedPattern::State::Declined);
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(QStringLiteral("Learning could not use the program database: %1").arg(error.text()));
    }
}
