#include "suite/ThemeBox.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Error.h"
#include "suite/ThemeCatalogue.h"
#include "suite/ThemeStyle.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

ThemeBox::ThemeBox(QWidget *window, QWidget *parent)
    : QComboBox(parent)
    , styled_window(window)
{
    setObjectName(QStringLiteral("themes_combo"));
    setAccessibleName(QStringLiteral("Theme"));
    setToolTip(QStringLiteral("Theme"));
    view()->setAccessibleName(QStringLiteral("Themes"));
    // The first entry is the window without a theme: what every start shows, and how a user goes
    // back to it.
    addItem(QStringLiteral("Default"));
    try {
        addItems(ThemeCatalogue::fetch_theme_names());
    } catch (const Error &failure) {
        // The window works unthemed; the box offers only the default.
        DiagnosticLog::error(QStringLiteral("Suite database: reading the theme names failed: %1").arg(failure.text()));
    }
    // Connected once filled, so that filling it applies nothing; restore_theme applies the theme
    // picked last. A theme that can't be applied puts the box back.
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        bool applied = true;
        if (index == 0) {
            styled_window->setStyleSheet(QString());
            Config::instance().set_theme(QString());
            DiagnosticLog::info(QStringLiteral("%1 theme applied.").arg(itemText(0)));
        } else {
            applied = apply_theme(itemText(index));
        }
        if (applied) {
            applied_theme_index = index;
            return;
        }
        const QSignalBlocker quiet(this);
        setCurrentIndex(applied_theme_index);
    });
}

// A theme that is no longer offered is passed over: the window starts unthemed.
void ThemeBox::restore_theme()
{
    const QString name = Config::instance().theme();
    const int index = name.isEmpty() ? -1 : findText(name);
    if (index > 0)
        setCurrentIndex(index);  // applies it
}

bool ThemeBox::apply_theme(const QString &theme_name)
{
    std::optional<QString> style_sheet;
    try {
        style_sheet = ThemeCatalogue::active_style_sheet(theme_name);
    } catch (const Error &failure) {
        DiagnosticLog::error(
            QStringLiteral("Suite database: reading the theme %1 failed: %2").arg(theme_name, failure.text()));
        return false;
    }
    if (!style_sheet) {
        DiagnosticLog::info(QStringLiteral("Theme not found."));
        return false;
    }
    int removed = 0;
    const QString safe = ThemeStyle::without_urls(*style_sheet, &removed);
    if (removed > 0)
        DiagnosticLog::info(QStringLiteral("Theme %1: %2 url(...) reference(s) removed; a theme may not open files.")
                                .arg(theme_name)
                                .arg(removed));
    // The theme's sheet replaces the one before, so nothing of an earlier theme stays.
    styled_window->setStyleSheet(ThemeStyle::with_contrast_rules(safe));
    DiagnosticLog::info(QStringLiteral("%1 theme applied.").arg(theme_name));
    Config::instance().set_theme(theme_name);
    return true;
}
