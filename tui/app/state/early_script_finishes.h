#pragma once
// Script finishes that arrived while a command was pending, before their script had a record:
// kept by script id until the reply that creates the record. At most kMaxEarlyScriptFinishes
// of them, the oldest dropped first, so a daemon that reports the ends of scripts we never see
// cannot make the store grow without limit.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/event_payload.h"

namespace kov::tui {

inline constexpr std::size_t kMaxEarlyScriptFinishes = 256;

struct EarlyScriptFinish {
  protocol::ScriptFinishStatus status = protocol::ScriptFinishStatus::Done;
  std::int32_t exit_code = 0;
  std::optional<std::uint64_t> failed_item_index;
};

class EarlyScriptFinishes {
 public:
  // Keeps the finish as the newest, in place of an earlier one of the same script.
  void remember(std::string_view script_id, EarlyScriptFinish finish);
  // The script's finish, removed from the store; none when there is none.
  std::optional<EarlyScriptFinish> take(std::string_view script_id);
  void clear() { finishes_.clear(); }
  bool empty() const { return finishes_.empty(); }
  std::size_t size() const { return finishes_.size(); }

 private:
  std::deque<std::pair<std::string, EarlyScriptFinish>> finishes_;  // oldest first
};

}  // namespace kov::tui
