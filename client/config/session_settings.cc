/*
 * Turns session flags and raw variable values into checked settings. session_variable and
 * validate_session_name each check a selector, but treat an empty one differently; choose_session
 * then settles refresh and tests it against the selector. The environment is not read here: values
 * come in as arguments, and a broken rule throws common::Error.
 */
#include "client/config/session_settings.h"

#include <fmt/format.h>

#include <utility>

#include "common/error.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace kov::client {

std::optional<std::string> session_variable(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  if (!common::is_valid_utf8(*value)) throw common::Error("KOV_SESSION must be valid UTF-8");
  return value;
}

std::optional<std::string> validate_session_name(const std::optional<std::string>& value,
                                                 std::string_view label) {
  if (!value) return std::nullopt;
  if (!common::is_valid_utf8(*value)) {
    throw common::Error(fmt::format("{} must be valid UTF-8", label));
  }
  // The length comparison below would let an empty name through, since trimming it removes
  // nothing. session_variable counts the same value as unset instead.
  if (value->empty()) throw common::Error(fmt::format("{} must not be empty", label));
  if (common::trim_white_space(*value).size() != value->size()) {
    throw common::Error(fmt::format("{} must not have leading or trailing whitespace", label));
  }
  return value;
}

bool session_refresh_variable(const std::optional<std::string>& value) {
  if (!value) return false;
  if (!common::is_valid_utf8(*value)) {
    throw common::Error("KOV_SESSION_REFRESH must be valid UTF-8");
  }
  if (*value == "1" || *value == "true") return true;
  if (*value == "0" || *value == "false") return false;
  // The match is exact, so `TRUE`, `yes` and a variable set to an empty value all end here.
  throw common::Error("KOV_SESSION_REFRESH must be one of: 1, true, 0, false");
}

void take_session_refresh_flag(bool& given) {
  if (given) throw common::Error("`--session-refresh` may only be specified once");
  given = true;
}

SessionSettings choose_session(std::optional<std::string> selector, bool refresh_flag,
                               const std::optional<std::string>& refresh_variable,
                               std::string_view refresh_without_selector) {
  SessionSettings settings{std::move(selector), false};
  // `||` stops at a set flag, so a malformed KOV_SESSION_REFRESH raises no error when the flag was
  // given.
  settings.refresh = refresh_flag || session_refresh_variable(refresh_variable);
  // Refresh switched on by the variable alone needs a selector just as the flag does.
  if (settings.refresh && !settings.selector) {
    throw common::Error(std::string(refresh_without_selector));
  }
  return settings;
}

std::string session_attach_context(std::string_view subject, std::string_view selector,
                                   bool refresh, std::string_view remedy) {
  if (refresh) {
    return fmt::format("attach {} `{}` with explicit restart recovery", subject, selector);
  }
  return fmt::format("attach {} `{}`; if it reports needs_refresh after a daemon restart, {}",
                     subject, selector, remedy);
}

}  // namespace kov::client
