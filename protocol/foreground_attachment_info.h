#pragma once
// A client's attachment to an interactive foreground job, and its role there.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/codec.h"

namespace kov::protocol {

// A controller holds control of the job's terminal; an observer only watches it.
enum class ForegroundRole { Controller, Observer };
KOV_CODEC_ENUM(ForegroundRole);

struct ForegroundAttachmentInfo {
  std::string id;
  std::uint64_t attachment_id = 0;
  ForegroundRole role = ForegroundRole::Controller;
  bool control_available = false;
  std::vector<std::uint8_t> snapshot;  // the job's terminal output at attach time
  bool snapshot_truncated = false;
  KOV_CODEC(ForegroundAttachmentInfo);
};

}  // namespace kov::protocol
