#pragma once
// The application's own picture of the daemon's jobs and crons, oldest first, indexed by id.

#include <optional>
#include <string>
#include <vector>

#include "protocol/cron_info.h"
#include "protocol/job_status.h"
#include "protocol/open_hint.h"
#include "tui/app/state/lists/row_list.h"

namespace kov::tui {

struct JobRow {
  std::string id;
  std::string label;  // what the sidebar shows after the id
  std::vector<std::string> warnings;
  std::optional<std::string> start_scope;
  std::optional<std::string> end_scope;
  std::optional<std::string> pending_reason;  // cleared whenever the status leaves Pending
  protocol::OpenHint open_hint = protocol::OpenHint::Stream;
  protocol::JobStatus status;
  bool operator==(const JobRow&) const = default;
};

struct CronRow {
  std::string id;
  std::string label;  // "{schedule} {command}" from a cron list, else what was submitted
  protocol::CronStatus status = protocol::CronStatus::Scheduled;
  bool operator==(const CronRow&) const = default;
};

inline bool counts_as_running(const JobRow& row) {
  return std::holds_alternative<protocol::job_status::Running>(row.status);
}
inline bool counts_as_running(const CronRow&) {
  return false;
}

using JobList = RowList<JobRow>;
using CronList = RowList<CronRow>;

}  // namespace kov::tui
