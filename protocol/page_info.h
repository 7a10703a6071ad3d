#pragma once
// How a listing reply was cut to one page.

#include <cstdint>
#include <optional>

#include "protocol/codec.h"

namespace kov::protocol {

struct PageInfo {
  std::uint64_t total = 0;
  std::uint64_t shown = 0;
  std::optional<std::uint64_t> limit;
  bool truncated = false;
  KOV_CODEC(PageInfo);
};

}  // namespace kov::protocol
