/*
 * Serialises one foreground watch record as a compact JSON object and writes it as a line. The
 * object is built in a single string by appending members, and each member writer decides from the
 * string's last character whether a comma is due, so no separate state is kept. The members common
 * to all records come first, followed by those of the record's kind.
 */
#include "client/commands/fg_record.h"

#include <fmt/format.h>

#include "client/commands/json_output.h"
#include "client/commands/stream_write.h"
#include "protocol/base64.h"
#include "protocol/wire_name.h"

namespace kov::client {
namespace {

constexpr std::uint32_t kForegroundSchemaVersion = 1;

void member_separator(std::string& out) {
  // A comma is due unless the object has just been opened: after `{` none is added, after
  // `"type":"output"` one is. This works because no value written here ends in `{`.
  if (!out.empty() && out.back() != '{') out.push_back(',');
}

void write_key(std::string& out, std::string_view key) {
  member_separator(out);
  write_json_escaped_str(out, key);
  out.push_back(':');
}

void write_string_member(std::string& out, std::string_view key, std::string_view value) {
  write_key(out, key);
  write_json_escaped_str(out, value);
}

void write_bool_member(std::string& out, std::string_view key, bool value) {
  write_key(out, key);
  out += value ? "true" : "false";
}

void write_base64_member(std::string& out, std::span<const std::uint8_t> data) {
  write_key(out, "data_base64");
  out.push_back('"');
  // Base64 text contains no quote or backslash, so it goes between the quotes without escaping.
  // The encoding also lets terminal bytes that are not valid UTF-8 travel inside JSON.
  protocol::base64_encode(out, data);
  out.push_back('"');
}

std::string_view record_type(const ForegroundWatchRecord& record) {
  struct Names {
    std::string_view operator()(const ForegroundWatchRecord::Snapshot&) { return "snapshot"; }
    std::string_view operator()(const ForegroundWatchRecord::Output&) { return "output"; }
    std::string_view operator()(const ForegroundWatchRecord::ControlChanged&) {
      return "control_changed";
    }
    std::string_view operator()(const ForegroundWatchRecord::Exited&) { return "exited"; }
  };
  // std::visit needs an overload for every alternative, so a new record kind without a name here
  // fails to compile.
  return std::visit(Names{}, record.body);
}

}  // namespace

void write_jsonl_schema_version(std::string& out, std::uint32_t version) {
  write_key(out, "schema_version");
  out += fmt::format("{}", version);
}

void write_jsonl_attachment_id(std::string& out, std::uint64_t attachment_id) {
  write_key(out, "attachment_id");
  out += fmt::format("{}", attachment_id);
}

// For job `j1`, attachment 7 and the output bytes `hi` the result is
// {"type":"output","schema_version":1,"job_id":"j1","attachment_id":7,"data_base64":"aGk="}.
std::string foreground_record_json(const ForegroundWatchRecord& record) {
  std::string out = "{";
  write_string_member(out, "type", record_type(record));
  write_jsonl_schema_version(out, kForegroundSchemaVersion);
  write_string_member(out, "job_id", record.job_id);
  write_jsonl_attachment_id(out, record.attachment_id);
  if (const auto* snapshot = std::get_if<ForegroundWatchRecord::Snapshot>(&record.body)) {
    write_string_member(out, "role", protocol::wire_name(snapshot->role));
    write_bool_member(out, "control_available", snapshot->control_available);
    write_bool_member(out, "snapshot_truncated", snapshot->snapshot_truncated);
    write_base64_member(out, snapshot->data);
  } else if (const auto* output = std::get_if<ForegroundWatchRecord::Output>(&record.body)) {
    write_base64_member(out, output->data);
  } else if (const auto* change =
                 std::get_if<ForegroundWatchRecord::ControlChanged>(&record.body)) {
    write_bool_member(out, "control_available", change->control_available);
  } else {
    // Exited is the one alternative left at this point; a further kind added without its own
    // branch would make std::get throw at run time.
    write_string_member(out, "reason", std::get<ForegroundWatchRecord::Exited>(record.body).reason);
  }
  out.push_back('}');
  return out;
}

void write_foreground_record(std::FILE* out, const ForegroundWatchRecord& record) {
  // The object is complete in memory before the first write, so an exception while building it
  // leaves no partial line in the stream.
  write_stream(out, foreground_record_json(record), "serialize foreground JSONL record");
  write_stream(out, "\n", "write foreground JSONL newline");
  flush_stream(out, "flush foreground JSONL record");
}

}  // namespace kov::client
