#pragma once
// What the App keeps beside the Command Log's cards to find them again; making and updating the
// cards is in tui/app/cards/ and tui/app/daemon/.

#include <string>
#include <unordered_map>

#include "tui/app/state/early_script_finishes.h"
#include "tui/app/state/record_links.h"

namespace kov::tui {

// The daemon ids that lead to cards, and the script finishes still waiting for theirs.
struct Cards {
  RecordLinks links;
  std::unordered_map<std::string, CronTriggerLink> cron_triggers;  // by job id
  EarlyScriptFinishes early_script_finishes;
};

}  // namespace kov::tui
