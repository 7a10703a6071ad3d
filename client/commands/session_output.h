#pragma once
// What the session commands print: one text line per session, or pretty JSON objects (a JSON
// array for a listing).

#include <optional>
#include <string_view>
#include <vector>

#include "client/commands/json_output.h"
#include "protocol/session_info.h"

namespace kov::client {

// "{mark} {prefix }{name} {id} {scope_state} lifecycle={} clients={} restart_safe={}\n": the mark
// is "*" for the connection's current session; list lines have no prefix. The name and id come
// from the daemon: their control characters are shown escaped (common/visible_text.h).
std::string session_line(std::optional<std::string_view> prefix, const protocol::SessionInfo& info);
void print_session_line(std::optional<std::string_view> prefix, const protocol::SessionInfo& info);

// The record as a pretty JSON object; `archived_at_ms` is left out when absent.
void write_session_info_json(PrettyJsonWriter& writer, const protocol::SessionInfo& info);

// The object, or the array of objects, and a line feed.
void print_session_json(const protocol::SessionInfo& info);
void print_session_list_json(const std::vector<protocol::SessionInfo>& sessions);

}  // namespace kov::client
