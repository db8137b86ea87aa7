// The system log, where internal failures leave their record whatever the handler decides.
#pragma once

namespace korvel {

// Writes one record at the critical level, under the host application's own log identity: the
// system never opens or configures the log itself.
void LogCritical(const char* record);

}  // namespace korvel
