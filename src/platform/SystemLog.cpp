/*
 * Passes the record as an argument, so its percent signs stay text.
 */
#include "platform/SystemLog.h"

#include <syslog.h>

namespace korvel {

void LogCritical(const char* record) { syslog(LOG_CRIT, "%s", record); }

}  // namespace korvel
