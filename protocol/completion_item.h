/*
 * Plain value passed through the codec: a fresh item has kind Command and no detail, while both
 * texts start empty.
 */
#pragma once
// One candidate of a completion list.

#include <optional>
#include <string>

#include "protocol/codec.h"

namespace kov::protocol {

enum class CompletionKind { Command, Param, Id, Path, Operator };
KOV_CODEC_ENUM(CompletionKind);

struct CompletionItem {
  std::string label;
  std::string insert_text;
  CompletionKind kind = CompletionKind::Command;
  std::optional<std::string> detail;
  KOV_CODEC(CompletionItem);
};

}  // namespace kov::protocol
