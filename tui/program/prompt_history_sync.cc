/*
 * Loads and saves the history around one remembered copy, the list last loaded or saved, which
 * decides whether a save is needed. A common::Error from either becomes a log warning and goes no
 * further.
 */
#include "tui/program/prompt_history_sync.h"

#include "common/error.h"
#include "common/logging.h"
#include "tui/program/prompt_history.h"

namespace kov::tui {
namespace {

constexpr const char* kLoadWarning = "failed to load prompt history";
constexpr const char* kSaveWarning = "failed to save prompt history";

// Joins the messages in the order given: "a" and "b" become "a: b".
std::string chain_text(const common::Error& error) {
  std::string text;
  for (const std::string& message : error.messages()) {
    if (!text.empty()) text += ": ";
    text += message;
  }
  return text;
}

void warn(const char* message, const common::Error& error) {
  common::log_event(common::LogLevel::Warn, "kov_tui::history", message,
                    {{"error", chain_text(error)}});
}

}  // namespace

PromptHistorySync::PromptHistorySync(client::Environment env) : env_(std::move(env)) {}

std::vector<std::string> PromptHistorySync::load() {
  // Cleared first, so a failed load returns an empty list even on a later call.
  saved_.clear();
  try {
    saved_ = load_prompt_history(env_);
  } catch (const common::Error& error) {
    warn(kLoadWarning, error);
  }
  return saved_;
}

void PromptHistorySync::sync(const std::vector<std::string>& entries) {
  // After a failed load an empty list equals the copy, so the file is not touched until there is
  // an entry.
  if (entries == saved_) return;
  try {
    save_prompt_history(env_, entries);
    saved_ = entries;
  } catch (const common::Error& error) {
    warn(kSaveWarning, error);
  }
}

}  // namespace kov::tui
