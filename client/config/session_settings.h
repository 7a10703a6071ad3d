#pragma once
// The named session a program binds to, from its flags and the variables KOV_SESSION and
// KOV_SESSION_REFRESH: how kov-client and kov-tui read and check them. Every error is one message
// without causes.

#include <optional>
#include <string>
#include <string_view>

namespace kov::client {

struct SessionSettings {
  std::optional<std::string> selector;  // a session name or id; none: no named session
  bool refresh = false;                 // explicit recovery of a needs_refresh session
  bool operator==(const SessionSettings&) const = default;
};

// KOV_SESSION as kov-client reads it: an empty value counts as unset; "KOV_SESSION must be valid
// UTF-8".
std::optional<std::string> session_variable(const std::optional<std::string>& value);

// A session name as kov-tui takes it (from `--session` or KOV_SESSION, named by `label`): none
// for an absent value; the value itself when it is UTF-8, not empty and without leading or
// trailing white space; otherwise "{label} must be valid UTF-8", "{label} must not be empty" or
// "{label} must not have leading or trailing whitespace".
std::optional<std::string> validate_session_name(const std::optional<std::string>& value,
                                                 std::string_view label);

// KOV_SESSION_REFRESH: `1` or `true` on, `0`, `false` or unset off; otherwise "KOV_SESSION_REFRESH
// must be valid UTF-8" or "KOV_SESSION_REFRESH must be one of: 1, true, 0, false".
bool session_refresh_variable(const std::optional<std::string>& value);

// Marks `--session-refresh` as given; "`--session-refresh` may only be specified once" when it
// was already.
void take_session_refresh_flag(bool& given);

// The settings from the selector the program chose (already checked) and the refresh choice: on
// with `refresh_flag`, else from KOV_SESSION_REFRESH's value, which the flag leaves unread.
// Refresh without a selector is the error `refresh_without_selector`, which names where the
// program takes a selector from.
SessionSettings choose_session(std::optional<std::string> selector, bool refresh_flag,
                               const std::optional<std::string>& refresh_variable,
                               std::string_view refresh_without_selector);

// The context of a failed attach to the named session `selector`, `subject` being the words
// between "attach" and the selector: "attach {subject} `{selector}` with explicit restart
// recovery" with refresh, else "attach {subject} `{selector}`; if it reports needs_refresh after
// a daemon restart, {remedy}".
std::string session_attach_context(std::string_view subject, std::string_view selector,
                                   bool refresh, std::string_view remedy);

}  // namespace kov::client
