#pragma once

#include "learning/LearnedOffer.h"
#include "learning/RuleOfferWindow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LearnedPage;
class MoveLearner;
class QSystemTrayIcon;
class QTabWidget;
class QWidget;

// Learning from the user's own moves, as the window shows it: runs the learner while learning is
// on, announces each offer in a tray notification whose click brings up the offer, opens Add
// Rule filled in for Make Rule, remembers Not Now and a cancelled editor as declined, and keeps
// the Learned tab and its check.
class LearningCommands : public QObject
{
    Q_OBJECT

public:
    // `watch_folders`: the folders sorting watches now. `rules_changed`: a rule was added.
    LearningCommands(QWidget *window, QSystemTrayIcon *tray, QTabWidget *tabs,
                     std::function<QStringList()> watch_folders, std::function<void()> rules_changed);
    ~LearningCommands() override;

    void set_enabled(bool on);
    // The watch folders or the rules changed: while learning is on, it watches their folders now.
    void watch_again();
    // Brings up the offer announced last, unless it was answered.
    void show_offer();
    void make_rule(const LearnedOffer &offer);
    static void decline(const LearnedOffer &offer);

    MoveLearner *learner() const { return learner_.get(); }
    LearnedPage *page() const { return page_; }
    RuleOfferWindow *offer_window() const { return offer_window_; }

private:
    void start_learner();
    void offered(const LearnedOffer &offer);

    QWidget *const window;
    QSystemTrayIcon *const tray;
    const std::function<QStringList()> watch_folders;
    const std::function<void()> rules_changed;
    std::unique_ptr<MoveLearner> learner_;
    LearnedPage *page_ = nullptr;
    std::optional<LearnedOffer> pending;  // announced and not yet answered
    QPointer<RuleOfferWindow> offer_window_;
};
