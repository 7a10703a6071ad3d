#pragma once
// One cron entry and its state.

#include <optional>
#include <string>

#include "protocol/codec.h"

namespace kov::protocol {

enum class CronStatus { Scheduled, Paused, Completed, Expired, Failed };
KOV_CODEC_ENUM(CronStatus);

struct CronInfo {
  std::string id;
  std::optional<std::string> session_id;  // left out of the output when absent
  std::string schedule;
  std::string command;
  CronStatus status = CronStatus::Scheduled;
  KOV_CODEC(CronInfo);
};

}  // namespace kov::protocol
