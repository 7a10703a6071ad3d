#pragma once
// Keeps the prompt history file in step with the App's list for one run: loaded once at start,
// saved after every event that left the list different from the copy saved last. Failures are
// warnings ("failed to load prompt history", "failed to save prompt history"). A failed save is
// tried again after every event (a tick comes each second), so its warning is said once per run,
// as is a location that cannot be resolved at all: else the log would grow a line a second.

#include <string>
#include <vector>

#include "client/config/environment.h"

namespace kov::tui {

class PromptHistorySync {
 public:
  explicit PromptHistorySync(client::Environment env);

  // The stored list for the App (empty when loading failed); it also becomes the saved copy.
  std::vector<std::string> load();

  // Saves `entries` when they differ from the saved copy; the copy follows only a save that
  // succeeded, so a failed one is tried again next time.
  void sync(const std::vector<std::string>& entries);

  const std::vector<std::string>& saved() const { return saved_; }

 private:
  // False (after a warning the first time) when no location can be resolved.
  bool location_usable(const char* warning);

  client::Environment env_;
  std::vector<std::string> saved_;
  bool location_warned_ = false;
  bool save_warned_ = false;
};

}  // namespace kov::tui
