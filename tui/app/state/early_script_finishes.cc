/*
 * Keeps a small queue ordered by age and searched linearly by script id, where taking an entry
 * also removes it.
 */
#include "tui/app/state/early_script_finishes.h"

#include <algorithm>

namespace kov::tui {

void EarlyScriptFinishes::remember(std::string_view script_id, EarlyScriptFinish finish) {
  // Dropping the script's earlier entry first keeps ids unique and, in a full store, frees the
  // place without evicting another script's finish.
  take(script_id);
  if (finishes_.size() == kMaxEarlyScriptFinishes) finishes_.pop_front();
  finishes_.emplace_back(std::string(script_id), finish);
}

std::optional<EarlyScriptFinish> EarlyScriptFinishes::take(std::string_view script_id) {
  auto found = std::find_if(finishes_.begin(), finishes_.end(),
                            [&](const auto& entry) { return entry.first == script_id; });
  if (found == finishes_.end()) return std::nullopt;
  EarlyScriptFinish finish = found->second;
  finishes_.erase(found);
  return finish;
}

}  // namespace kov::tui
