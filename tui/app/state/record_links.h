#pragma once
// What ties daemon ids to Command Log records, so later events update the right card. Every map
// is emptied whenever the records are, so no index outlives its record.

#include <cstddef>
#include <string>
#include <unordered_map>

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

}  // namespace kov::tui
