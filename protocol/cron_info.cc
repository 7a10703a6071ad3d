/*
 * Codec tables for cron entries and their status, where only the session id may be left out of the
 * output.
 */
#include "protocol/cron_info.h"

namespace kov::protocol {

// Entries keep the enumerators' order, and each pairs a lower-case text with the enumerator's own
// spelling.
KOV_ENUM(CronStatus, "CronStatus", {"scheduled", "Scheduled"}, {"paused", "Paused"},
         {"completed", "Completed"}, {"expired", "Expired"}, {"failed", "Failed"})

KOV_RECORD(CronInfo, "CronInfo", lenient, field("id", &CronInfo::id),
           field("session_id", &CronInfo::session_id).skip_if_none(),
           field("schedule", &CronInfo::schedule), field("command", &CronInfo::command),
           field("status", &CronInfo::status))

}  // namespace kov::protocol
