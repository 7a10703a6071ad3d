#pragma once
// One scope as the daemon lists it.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/codec.h"

namespace kov::protocol {

struct ScopeInfo {
  std::string hash;
  std::optional<std::string> parent;
  std::string cwd;
  std::uint64_t env_count = 0;
  KOV_CODEC(ScopeInfo);
};

}  // namespace kov::protocol
