#pragma once
// A chain of jobs: its command text and one entry per position.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "protocol/job_status.h"
#include "protocol/open_hint.h"

namespace kov::protocol {

struct ChainJobInfo {
  std::uint64_t index = 0;
  std::string pipeline;
  JobStatus status;
  std::optional<std::string> job_id;
  std::optional<std::string> start_scope;
  std::optional<std::string> end_scope;
  std::optional<OpenHint> open_hint;
  KOV_CODEC(ChainJobInfo);
};

struct ChainInfo {
  std::string id;
  std::string pipeline;
  std::uint64_t total_jobs = 0;
  std::vector<ChainJobInfo> jobs;
  KOV_CODEC(ChainInfo);
};

}  // namespace kov::protocol
