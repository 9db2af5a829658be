/*
 * Turns a hub record that names another version into an update offer and carries it out when the
 * user agrees. offer_update reads the version, download and executable members as text, logs the
 * reason when check_installable refuses, and warns when a location is missing before it asks. Only
 * on Yes is the record kept through UpdateOutcome before download_and_extract_zip runs. Unless the
 * download ends handed off, the kept record is forgotten again. True means the program must end.
 */
#include "update/UpdateOffer.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "ui/MessageBox.h"
#include "update/ProgramVersion.h"
#include "update/UpdateOutcome.h"
#include "update/UpdateStep.h"

#include <QFileInfo>

namespace UpdateOffer {

namespace {
// A member that is absent or null reads as an empty string, which offer_update takes as missing.
QString member_text(const ProgramInfo &record, const QString &name)
{
    const std::optional<QVariant> value = record.value(name);
    return value && !value->isNull() ? ProgramInfo::text_of(*value) : QString();
}

// Fails with the reason when the version cannot be installed here.
Result<> check_installable(const QString &version, const QString &installed)
{
    // The checks run in this order, and the first that fails gives the reason that offer_update
    // logs.
    if (!ProgramVersion::is_newer(version, ProgramVersion::running()))
        return Error(QStringLiteral("it is not newer than the running version %1").arg(ProgramVersion::running()));
    // A key made only of spaces counts as no key.
    if (Config::instance().update_public_key().trimmed().isEmpty())
        return Error(QStringLiteral("no update key configured"));
    if (UpdateOutcome::failed_at_this_start())
        return Error(QStringLiteral("the update to it failed at this start; it is offered again at the next start"));
    if (!HandOff::can_replace(installed))
        return Error(QStringLiteral("installed by the package manager: update it there (%1 cannot be written)")
                         .arg(QFileInfo(installed).path()));
    return {};
}
}  // namespace

bool offer_update(const ProgramInfo &new_info, const QString &installed)
{
    const QString version = member_text(new_info, QStringLiteral("version_number"));
    const Result<> installable = check_installable(version, installed);
    if (!installable.ok()) {
        DiagnosticLog::info(
            QStringLiteral("Version \"%1\" on the hub is not offered: %2.").arg(version, installable.error().text()));
        return false;
    }
    const QString download_url = member_text(new_info, QStringLiteral("download_location"));
    const QString exe_location = member_text(new_info, QStringLiteral("exe_location"));
    // Nothing has been kept yet, so giving up here needs no clean-up.
    if (download_url.isEmpty() || exe_location.isEmpty()) {
        MessageBox::warning(nullptr, QStringLiteral("Update Unavailable"),
                            QStringLiteral("The download URL or executable location is missing."));
        return false;
    }
    // Any answer but Yes cancels, including No and the NoButton returned when the box is closed
    // without a button.
    if (MessageBox::question(nullptr, QStringLiteral("Update Available"),
                             QStringLiteral("A new version is available. Do you want to download and use the new "
                                            "version?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes) {
        MessageBox::information(nullptr, QStringLiteral("Update Cancelled"),
                                QStringLiteral("The update has been cancelled."));
        return false;
    }
    // Kept for the new version, which stores it once it runs.
    const Result<> kept = UpdateOutcome::keep_record(new_info);
    if (!kept.ok()) {
        MessageBox::critical(nullptr, QStringLiteral("Update Error"),
                             QStringLiteral("An error occurred during the update process: ") + kept.error().text());
        return false;
    }
    const UpdateStep::End end = download_and_extract_zip(download_url, exe_location, version, installed);
    // Quit forgets the record too, so a kept record outlives only a handed-off update.
    if (end != UpdateStep::End::HandedOff)
        UpdateOutcome::forget_record();
    // Quit also counts as an end of the program, though nothing was handed off.
    return end == UpdateStep::End::HandedOff || end == UpdateStep::End::Quit;
}

}  // namespace UpdateOffer
