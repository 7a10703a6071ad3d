#pragma once
// One named session as the daemon describes it, with the state of its scope.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/codec.h"

namespace kov::protocol {

// `NeedsRefresh`: the scope did not survive a daemon restart; attaching again with `refresh`
// replaces it.
enum class ScopeState { ReadyDurable, ReadyVolatile, NeedsRefresh };
KOV_CODEC_ENUM(ScopeState);

struct SessionInfo {
  std::string id;
  std::string name;
  ScopeState scope_state = ScopeState::ReadyDurable;
  std::optional<std::string> scope_hash;
  std::uint64_t connected_clients = 0;
  bool restart_safe = false;
  bool current = false;
  std::int64_t created_at_ms = 0;
  std::int64_t updated_at_ms = 0;
  std::optional<std::int64_t> archived_at_ms;  // left out of the output when absent
  KOV_CODEC(SessionInfo);
};

}  // namespace kov::protocol
