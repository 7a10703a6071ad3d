#pragma once
// What ties daemon ids to Command Log records, so later events update the right card. Every map
// is emptied whenever the records are, so no index outlives its record.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "protocol/event_payload.h"

namespace kov::tui {

struct RecordLinks {
  std::unordered_map<std::string, size_t> jobs;     // job id -> record index
  std::unordered_map<std::string, size_t> chains;   // chain id -> record index
  std::unordered_map<std::string, size_t> scripts;  // script id -> record index
};

// The card of a job that a cron started.
struct CronTriggerLink {
  std::string cron_id;
  size_t record = 0;
};

// A script finish that arrived before its script had a record.
struct EarlyScriptFinish {
  protocol::ScriptFinishStatus status = protocol::ScriptFinishStatus::Done;
  std::int32_t exit_code = 0;
  std::optional<std::uint64_t> failed_item_index;
};

}  // namespace kov::tui
