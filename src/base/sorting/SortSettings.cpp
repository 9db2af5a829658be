/*
 * Copies the configured settings; the remote quiet time is multiplied in qint64 from seconds to
 * milliseconds, so 30 s gives 30000.
 */
#include "sorting/SortSettings.h"

#include "core/Config.h"

SortSettings SortSettings::from_config()
{
    const Config &config = Config::instance();
    return SortSettings{config.settle_ms(), qint64(config.remote_quiet_s()) * 1000, config.ignore_patterns()};
}
