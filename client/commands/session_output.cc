/*
 * Turns a session record into one status line or a pretty JSON object and sends it to standard
 * output. The text path formats the whole line first, then writes it under an error context. The
 * JSON path lets a PrettyJsonWriter append to a local string, which is printed only after the last
 * object or array has been closed.
 */
#include "client/commands/session_output.h"

#include <fmt/format.h>

#include "client/commands/standard_output.h"
#include "common/error.h"
#include "common/visible_text.h"
#include "protocol/wire_name.h"

namespace kov::client {
namespace {

// The digits go straight into the writer's raw text after the key, so the value comes out as a
// bare number without quotes.
void write_json_i64_field(PrettyJsonWriter& writer, std::string_view key, std::int64_t value) {
  writer.member_key(key);
  writer.raw() += fmt::format("{}", value);
}

}  // namespace

std::string session_line(std::optional<std::string_view> prefix,
                         const protocol::SessionInfo& info) {
  // The presence of archived_at_ms alone decides the state. With 1700 the line reads
  // `lifecycle=archived archived_at_ms=1700`, so an archived session has one more space-separated
  // field than an active one.
  const std::string lifecycle =
      info.archived_at_ms ? fmt::format("archived archived_at_ms={}", *info.archived_at_ms)
                          : std::string("active");
  // The prefix brings its own trailing space, so leaving it out leaves no gap. A current session
  // `build` with id `s1`, two clients and no prefix starts `* build s1 ` and ends
  // `lifecycle=active clients=2 restart_safe=yes`.
  return fmt::format("{} {}{} {} {} lifecycle={} clients={} restart_safe={}\n",
                     info.current ? "*" : " ", prefix ? fmt::format("{} ", *prefix) : "",
                     common::visible_text(info.name), common::visible_text(info.id),
                     protocol::wire_name(info.scope_state), lifecycle, info.connected_clients,
                     info.restart_safe ? "yes" : "no");
}

void print_session_line(std::optional<std::string_view> prefix, const protocol::SessionInfo& info) {
  const std::string line = session_line(prefix, info);
  common::with_context("write standard output", [&] { write_stdout(line); });
}

void write_session_info_json(PrettyJsonWriter& writer, const protocol::SessionInfo& info) {
  writer.begin_object();
  write_json_string_field(writer, "id", info.id);
  write_json_string_field(writer, "name", info.name);
  write_json_string_field(writer, "scope_state", protocol::wire_name(info.scope_state));
  write_json_optional_string_field(writer, "scope_hash", info.scope_hash);
  writer.member_key("connected_clients");
  writer.raw() += fmt::format("{}", info.connected_clients);
  write_json_bool_field(writer, "restart_safe", info.restart_safe);
  write_json_bool_field(writer, "current", info.current);
  write_json_i64_field(writer, "created_at_ms", info.created_at_ms);
  write_json_i64_field(writer, "updated_at_ms", info.updated_at_ms);
  if (info.archived_at_ms) write_json_i64_field(writer, "archived_at_ms", *info.archived_at_ms);
  writer.end_object();
}

void print_session_json(const protocol::SessionInfo& info) {
  std::string text;
  PrettyJsonWriter writer(text);
  write_session_info_json(writer, info);
  print_json_document(text);
}

void print_session_list_json(const std::vector<protocol::SessionInfo>& sessions) {
  std::string text;
  PrettyJsonWriter writer(text);
  // The array is opened and closed outside the loop, so an empty list still prints as an array.
  writer.begin_array();
  for (const protocol::SessionInfo& info : sessions) write_session_info_json(writer, info);
  writer.end_array();
  print_json_document(text);
}

}  // namespace kov::client
