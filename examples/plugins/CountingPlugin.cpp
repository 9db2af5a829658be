/*
 * Counts the two hooks the program calls and appends one tab-separated line per call to the file
 * named by the environment. The constructor either opens that file or leaves it closed, and
 * write_line does nothing while it is closed, so the hooks cost only a count when the variable is
 * unset.
 */
#include "CountingPlugin.h"

#include <stdexcept>

CountingPlugin::CountingPlugin()
{
    const QString path = qEnvironmentVariable("PINDLE_COUNTING_PLUGIN_FILE");
    if (path.isEmpty())
        return;
    output.setFileName(path);
    // Unbuffered: a line is in the file as soon as its hook returns.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw std::runtime_error(QStringLiteral("cannot open %1: %2").arg(path, output.errorString()).toStdString());
}

void CountingPlugin::on_file_detected(const QString &file_path)
{
    // Counted before the line is written, so the first line carries 1.
    ++files_detected;
    write_line({QStringLiteral("on_file_detected"), QString::number(files_detected), file_path});
}

void CountingPlugin::on_sort_rule_applied(const QString &file_path, const SortRule &rule)
{
    ++rules_applied;
    write_line({QStringLiteral("on_sort_rule_applied"), QString::number(rules_applied), file_path, rule.destination});
}

void CountingPlugin::write_line(const QStringList &fields)
{
    if (!output.isOpen())
        return;
    if (output.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8()) < 0)
        throw std::runtime_error(
            QStringLiteral("cannot write to %1: %2").arg(output.fileName(), output.errorString()).toStdString());
}
