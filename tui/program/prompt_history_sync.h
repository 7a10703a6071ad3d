#pragma once
// Keeps the prompt history file in step with the App's list for one run: loaded once at start,
// saved after every event that left the list different from the copy saved last. Failures are
// warnings ("failed to load prompt history", "failed to save prompt history") with the error. A
// failed save leaves the saved copy behind, so the next event tries again and warns again (the
// log file rotates, so a save that keeps failing cannot fill the disk).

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
  client::Environment env_;
  std::vector<std::string> saved_;
};

}  // namespace kov::tui
