#include "tui/program/prompt_history_sync.h"

#include "common/error.h"
#include "common/logging.h"
#include "tui/program/prompt_history.h"

namespace kov::tui {
namespace {

constexpr const char* kLoadWarning = "failed to load prompt history";
constexpr const char* kSaveWarning = "failed to save prompt history";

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

bool PromptHistorySync::location_usable(const char* warning) {
  try {
    history_path(env_);
    return true;
  } catch (const common::Error& error) {
    if (!location_warned_) warn(warning, error);
    location_warned_ = true;
    return false;
  }
}

std::vector<std::string> PromptHistorySync::load() {
  saved_.clear();
  if (!location_usable(kLoadWarning)) return saved_;
  try {
    saved_ = load_prompt_history(env_);
  } catch (const common::Error& error) {
    warn(kLoadWarning, error);
  }
  return saved_;
}

void PromptHistorySync::sync(const std::vector<std::string>& entries) {
  if (entries == saved_) return;
  if (!location_usable(kSaveWarning)) return;
  try {
    save_prompt_history(env_, entries);
    saved_ = entries;
  } catch (const common::Error& error) {
    if (!save_warned_) warn(kSaveWarning, error);
    save_warned_ = true;
  }
}

}  // namespace kov::tui
