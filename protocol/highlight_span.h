#pragma once
// One classified stretch of a highlighted input.

#include <cstdint>

#include "protocol/codec.h"

namespace kov::protocol {

enum class HighlightKind {
  CommandPrefix,
  CommandName,
  ModeParam,
  Operator,
  IdRef,
  Word,
  String,
  Number,
  Error,
};
KOV_CODEC_ENUM(HighlightKind);

struct HighlightSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  HighlightKind kind = HighlightKind::CommandPrefix;
  KOV_CODEC(HighlightSpan);
};

}  // namespace kov::protocol
