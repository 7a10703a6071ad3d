#pragma once
// Which daemon capability a request needs before it may be sent, and the refusal text.

#include <optional>
#include <string>
#include <string_view>

#include "protocol/request_payload.h"

namespace kov::client {

inline constexpr std::string_view kCapabilityNamedSessions = "named-sessions";
inline constexpr std::string_view kCapabilitySessionArchive = "session-archive";
inline constexpr std::string_view kCapabilityForegroundObservers = "foreground-observers";
inline constexpr std::string_view kCapabilitySessionHandshakeRequired =
    "session-handshake-required";

std::optional<std::string_view> required_capability(const protocol::RequestPayload& payload);

std::string missing_capability_message(std::string_view capability);

// True when `input`, after leading whitespace, is `:` followed by the command word `watch` (the
// word ends at whitespace, `(` or the end).
bool is_watch_command(std::string_view input);

}  // namespace kov::client
