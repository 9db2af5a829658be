/*
 * Tests the About, Donate and Tutorial dialogs: their fixed frames, links, content and style, and
 * the main window commands that open them. initTestCase writes the four link settings to the
 * settings file before creating one MainForm, which the later tests share. Dialogs built
 * afterwards therefore read those links. The helpers in the anonymous namespace build a dialog by
 * kind, reduce HTML to plain text, collect anchors and find the Close button. The command tests
 * queue zero-delay timers that fire inside the modal dialog's own event loop, where they inspect
 * the dialog and then close it.
 */
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "core/Locations.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/DonateDialog.h"
#include "dialogs/TutorialDialog.h"
#include "mainwindow/MainForm.h"
#include "update/ProgramVersion.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using Link = QPair<QString, QString>;  // target, visible text

namespace {

// The query holds an '&', which a label's HTML may carry escaped. links_of runs the href through
// plain so the comparison is on the decoded text.
const QString website = QStringLiteral("https://maker.example/home?from=pindle&lang=en");
const QString donate = QStringLiteral("https://maker.example/give");
const QString support = QStringLiteral("help@maker.example");
const QString linkedin = QStringLiteral("https://linkedin.example/company/maker");

// Any kind other than "about" or "donate" gives the tutorial, and the caller owns the returned
// dialog.
QDialog *make(const QString &kind, QWidget *parent = nullptr)
{
    if (kind == QLatin1String("about"))
        return new AboutDialog(parent);
    if (kind == QLatin1String("donate"))
        return new DonateDialog(parent);
    return new TutorialDialog(parent);
}

// Parsing as HTML drops tags and decodes entities, so "a &amp; b" becomes "a & b". Separate blocks
// come back separated by a newline.
QString plain(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// Every anchor of the dialog's labels, in layout order.
QList<Link> links_of(const QDialog &dialog)
{
    QList<Link> links;
    // Matches only anchors whose first attribute is a double-quoted href and whose text holds no
    // nested tag. Other anchors are not collected.
    static const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
    // Labels are visited in findChildren order, so the expected lists in links_data follow that
    // order.
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        auto it = anchor.globalMatch(label->text());
        while (it.hasNext()) {
            const auto match = it.next();
            // Both the target and the visible text are decoded, so entities in either compare as
            // plain characters.
            links << Link{plain(match.captured(1)), plain(match.captured(2))};
        }
    }
    return links;
}

// Matches the exact text "Close" and returns nullptr if no button has it.
QPushButton *close_button(QWidget *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Close"))
            return button;
    return nullptr;
}

}  // namespace

class TestInformationDialogs : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private:
    // This form is the parent of the dialogs in windowFrame and the target of the commands. It is
    // built only after the settings are on disk.
    std::unique_ptr<MainForm> main_form;

private slots:
    void initTestCase()
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("links/website"), website);
        settings.setValue(QStringLiteral("links/donate"), donate);
        settings.setValue(QStringLiteral("links/support_email"), support);
        settings.setValue(QStringLiteral("links/linkedin"), linkedin);
        // Syncing before the status check makes sure the values are written before MainForm reads
        // the file.
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        main_form = std::make_unique<MainForm>();
    }

    void windowFrame_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("has_icon");
        QTest::newRow("about") << "about"
                               << "OVRIN:PD - About Us" << QSize(500, 400) << false;
        QTest::newRow("donate") << "donate"
                                << "OVRIN:PD - Donate" << QSize(450, 400) << false;
        QTest::newRow("tutorial") << "tutorial"
                                  << "OVRIN:PD - Tutorial" << QSize(500, 500) << true;
    }

    void windowFrame()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(bool, has_icon);
        const std::unique_ptr<QDialog> dialog(make(kind, main_form.get()));
        dialog->show();
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->minimumSize(), size);
        QCOMPARE(dialog->maximumSize(), size);
        // Minimum and maximum size both equal the fixed size, so growing by 200×200 must leave it
        // at, for example, 500×400 for About.
        dialog->resize(size + QSize(200, 200));
        QCOMPARE(dialog->size(), size);
        // A dialog without its own icon reports no available sizes, so only the tutorial row
        // expects some.
        QCOMPARE(!dialog->windowIcon().availableSizes().isEmpty(), has_icon);
        QVERIFY(close_button(dialog.get()));

        // Everything fits the fixed size: no label is cut short (the tutorial's pages scroll).
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            // A label inside a scroll area has the viewport as its parent and the QScrollArea as
            // its grandparent. Such labels may be taller than they are shown.
            if (qobject_cast<QScrollArea *>(label->parentWidget() ? label->parentWidget()->parentWidget() : nullptr))
                continue;
            // A word-wrapped label needs its height for its actual width, while any other label
            // needs its size hint's height.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(
                label->height() >= needed,
                qPrintable(QStringLiteral("%1: %2 < %3").arg(label->text().left(40)).arg(label->height()).arg(needed)));
        }
        dialog->close();
    }

    // The support address appears as a mailto: target, and About shows the bare address as the
    // link text.
    void links_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<Link>>("expected");
        QTest::newRow("about") << QStringLiteral("about")
                               << QList<Link>{{website, QStringLiteral("Visit Our Website")},
                                              {linkedin, QStringLiteral("Follow Us on LinkedIn")},
                                              {QStringLiteral("mailto:") + support, support}};
        QTest::newRow("donate") << QStringLiteral("donate")
                                << QList<Link>{{donate, QStringLiteral("Donate Now")},
                                               {linkedin, QStringLiteral("LinkedIn")},
                                               {website, QStringLiteral("Our Website")},
                                               {QStringLiteral("mailto:") + support, QStringLiteral("Email Support")}};
    }

    void links()
    {
        QFETCH(QString, kind);
        QFETCH(QList<Link>, expected);
        const std::unique_ptr<QDialog> dialog(make(kind));
        // Compares targets, texts and order all at once.
        QCOMPARE(links_of(*dialog), expected);
        // Without openExternalLinks a click on an anchor would only emit a signal and open
        // nothing.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("<a href=")))
                QVERIFY(label->openExternalLinks());
    }

    void aboutContent()
    {
        AboutDialog dialog;
        dialog.ensurePolished();
        QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        // The index-based checks below rely on exactly six labels in this order.
        QCOMPARE(labels.size(), 6);
        QCOMPARE(labels[0]->objectName(), QStringLiteral("title"));
        QCOMPARE(labels[0]->text(), QStringLiteral("About OVRIN:Pindle"));
        // Which build this is, under the title.
        const QLabel *version = labels.takeAt(1);
        QCOMPARE(version->objectName(), QStringLiteral("version"));
        QCOMPARE(version->text(), QStringLiteral("Version ") + ProgramVersion::running());
        // A non-empty version keeps the comparison above from passing as the bare "Version ".
        QVERIFY(!ProgramVersion::running().isEmpty());
        QVERIFY(
            plain(labels[1]->text())
                .endsWith(QStringLiteral("To learn more about our mission and explore other innovative solutions:")));
        QVERIFY(labels[1]->wordWrap());
        QCOMPARE(plain(labels[4]->text()), QStringLiteral("For support, email us at: ") + support);

        // The style sheet takes effect: a larger bold title, 10pt text and buttons.
        for (QLabel *label : labels)
            label->ensurePolished();
        QCOMPARE(labels[0]->font().pointSize(), 14);
        QVERIFY(labels[0]->font().bold());
        QCOMPARE(labels[1]->font().pointSize(), 10);
        close_button(&dialog)->ensurePolished();
        QCOMPARE(close_button(&dialog)->font().pointSize(), 10);
        // Green buttons with a darker hover colour, checked as text in the dialog's style sheet.
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("#4CAF50")));
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("QPushButton:hover { background-color: #45a049; }")));
    }

    void donateContent()
    {
        DonateDialog dialog;
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        // The index checks below rely on exactly four labels.
        QCOMPARE(labels.size(), 4);
        QVERIFY(labels[0]->text().startsWith(QStringLiteral("<h2>Join Us in Shaping the Future</h2>")));
        QVERIFY(labels[0]->text().contains(QStringLiteral("<b>OVRIN</b>")));
        QVERIFY(labels[1]->text().startsWith(QStringLiteral("<h3>Your Support Makes a Difference</h3>")));
        QCOMPARE(labels[1]->text().count(QStringLiteral("<li>")), 3);
        QVERIFY(plain(labels[1]->text()).contains(QStringLiteral("With your support, we can:")));
        // plain separates the heading paragraph from the links line with a newline.
        QCOMPARE(plain(labels[3]->text()),
                 QStringLiteral(
                     "Discover more ways to support and engage with us:\nLinkedIn | Our Website | Email Support"));
        for (QLabel *label : labels)
            label->ensurePolished();
        QCOMPARE(labels[2]->font().pointSize(), 10);
        close_button(&dialog)->ensurePolished();
        // The Donate dialog's buttons are 12pt, unlike the 10pt buttons of About.
        QCOMPARE(close_button(&dialog)->font().pointSize(), 12);
        QVERIFY(dialog.styleSheet().contains(QStringLiteral("border-radius: 5px")));
    }

    void tutorialPages()
    {
        TutorialDialog dialog;
        // tabWidget is a public member of the dialog, which this test reads directly.
        QTabWidget *tabs = dialog.tabWidget;
        QVERIFY(tabs);
        const QStringList titles = {QStringLiteral("Introduction"),  QStringLiteral("Sorting Rules"),
                                    QStringLiteral("Logs"),          QStringLiteral("Import/Export"),
                                    QStringLiteral("Customization"), QStringLiteral("Utilities")};
        const QStringList headings = {QStringLiteral("Welcome to the Pindle Application"),
                                      QStringLiteral("Setting Up Sorting Rules"),
                                      QStringLiteral("Monitoring Activity with Logs"),
                                      QStringLiteral("Importing and Exporting Rules and Logs"),
                                      QStringLiteral("Customizing the Application's Theme"),
                                      QStringLiteral("Utility Features")};
        QCOMPARE(tabs->count(), titles.size());
        QCOMPARE(tabs->currentIndex(), 0);
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->tabText(i), titles[i]);
            const QScrollArea *area = tabs->widget(i)->findChild<QScrollArea *>();
            QVERIFY(area);
            // A resizable scroll widget takes the viewport's width, so the word-wrapped label
            // wraps to it instead of growing sideways.
            QVERIFY(area->widgetResizable());
            const QLabel *label = qobject_cast<QLabel *>(area->widget());
            QVERIFY(label);
            QVERIFY(label->wordWrap());
            QVERIFY(label->alignment() & Qt::AlignTop);
            // Each page starts with its heading in HTML form, so the heading is escaped before it
            // is compared.
            QVERIFY(label->text().startsWith(
                QStringLiteral("<div align=\"center\"><h2>%1</h2>").arg(headings[i].toHtmlEscaped())));
        }
        // Index 1 is the Sorting Rules page.
        const QString sorting = tabs->widget(1)->findChild<QLabel *>()->text();
        for (const QString &subheading :
             QStringList{QStringLiteral("Creating a New Rule"), QStringLiteral("Editing an Existing Rule"),
                         QStringLiteral("Deleting a Rule")})
            QVERIFY(sorting.contains(QStringLiteral("<h3>%1</h3>").arg(subheading)));
        const QString utilities = plain(tabs->widget(5)->findChild<QLabel *>()->text());
        // After decoding, the visible text keeps the literal '&' of the menu entry's name.
        QVERIFY(utilities.contains(QStringLiteral("'&Set Default Folder'")));
    }

    // The commands open a new modal dialog over the main window; "Close" and the window's own
    // close both end it.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("close_with_button");
        // One row per command, each expanded below into a Close-button case and a window-closed
        // case.
        const struct
        {
            const char *command;
            const char *name;
            const char *title;
            QSize size;
        } rows[] = {
            {"about_show", "about", "OVRIN:PD - About Us", QSize(500, 400)},
            {"donate_show", "donate", "OVRIN:PD - Donate", QSize(450, 400)},
            {"tutorial_show", "tutorial", "OVRIN:PD - Tutorial", QSize(500, 500)},
        };
        for (const auto &row : rows) {
            QTest::addRow("%s, Close button", row.name)
                << QString::fromLatin1(row.command) << row.title << row.size << true;
            QTest::addRow("%s, window closed", row.name)
                << QString::fromLatin1(row.command) << row.title << row.size << false;
        }
    }

    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(bool, close_with_button);
        // The form is shown so that window modality and centring over it can be measured.
        main_form->show();
        // QPointer turns null once the dialog is deleted, which shows that it did not outlive the
        // command.
        QPointer<QDialog> seen;
        bool opened = false;
        bool was_modal = false;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *parent = nullptr;
        QString shown_title;
        QRect geometry;
        // The trigger blocks in the dialog's modal loop, and this zero-delay timer runs inside
        // that loop while the dialog is open. If no modal dialog is active, nothing is recorded
        // and the check on opened fails.
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!seen)
                return;
            opened = true;
            was_modal = seen->isModal();
            modality = seen->windowModality();
            parent = seen->parentWidget();
            shown_title = seen->windowTitle();
            // Geometry is recorded while shown, because once closed and deleted it can no longer
            // be read.
            geometry = seen->geometry();
            if (close_with_button)
                close_button(seen)->click();
            else
                seen->close();
        });
        // Returns only after the dialog has been closed by the timer.
        WindowParts::trigger(*main_form, command);
        QVERIFY2(opened, "no modal dialog was open");
        QVERIFY(seen.isNull());  // built for this opening only, gone when the command returns
        QVERIFY(was_modal);
        QCOMPARE(parent, main_form.get());
        QCOMPARE(shown_title, title);
        // Modal to the main window alone, so that the tray menu stays usable; centred over it.
        QCOMPARE(int(modality), int(Qt::WindowModal));
        QCOMPARE(geometry.size(), size);
        // The two centres may differ by at most 10 pixels in x plus y together. The message
        // reports the dialog's top-left corner.
        QVERIFY2((geometry.center() - main_form->geometry().center()).manhattanLength() <= 10,
                 qPrintable(QStringLiteral("%1,%2").arg(geometry.x()).arg(geometry.y())));
        // Neither way of closing may leave a modal widget behind.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void tutorialStartsAfreshOnEveryOpening()
    {
        // The first opening leaves another tab selected and a page scrolled to its bottom. The
        // second opening must show neither.
        int first_index = -1;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TutorialDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            first_index = dialog->tabWidget->currentIndex();
            dialog->tabWidget->setCurrentIndex(3);
            QScrollArea *area = dialog->tabWidget->widget(1)->findChild<QScrollArea *>();
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            dialog->close();
        });
        WindowParts::trigger(*main_form, QStringLiteral("tutorial_show"));
        // The tutorial opens on its first tab.
        QCOMPARE(first_index, 0);

        int second_index = -1;
        int scroll = -1;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TutorialDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            second_index = dialog->tabWidget->currentIndex();
            scroll = dialog->tabWidget->widget(1)->findChild<QScrollArea *>()->verticalScrollBar()->value();
            dialog->close();
        });
        WindowParts::trigger(*main_form, QStringLiteral("tutorial_show"));
        QCOMPARE(second_index, 0);
        // Both index 0 and scroll 0 mean the second opening did not keep the first one's state.
        QCOMPARE(scroll, 0);
    }
};

// The dialogs are widgets, so a full QApplication is needed.
QTEST_MAIN(TestInformationDialogs)

#include "TestInformationDialogs.moc"
