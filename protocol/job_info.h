#pragma once
// One job as the daemon describes it.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/codec.h"
#include "protocol/job_status.h"
#include "protocol/open_hint.h"

namespace kov::protocol {

struct JobInfo {
  std::string id;
  std::optional<std::string> session_id;  // left out of the output when absent
  JobStatus status;
  std::string pipeline;
  std::optional<std::int32_t> exit_code;
  std::optional<std::string> start_scope;
  std::optional<std::string> end_scope;
  OpenHint open_hint = OpenHint::Stream;
  std::optional<std::string> chain_id;
  std::optional<std::uint64_t> chain_index;
  std::optional<std::uint64_t> chain_total;
  std::optional<std::string> pending_reason;  // left out of the output when absent
  KOV_CODEC(JobInfo);
};

}  // namespace kov::protocol
