#pragma once
// The JSON-lines records of `kov-client fg watch --jsonl`: one compact object per line, members
// in a fixed order, flushed as soon as it is complete.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/foreground_attachment_info.h"

namespace kov::client {

// One record; it refers to the data it shows, and lives only while it is written.
struct ForegroundWatchRecord {
  struct Snapshot {
    protocol::ForegroundRole role = protocol::ForegroundRole::Observer;
    bool control_available = false;
    bool snapshot_truncated = false;
    std::span<const std::uint8_t> data;
  };
  struct Output {
    std::span<const std::uint8_t> data;
  };
  struct ControlChanged {
    bool control_available = false;
  };
  struct Exited {
    std::string_view reason;
  };
  std::string_view job_id;
  std::uint64_t attachment_id = 0;
  std::variant<Snapshot, Output, ControlChanged, Exited> body;
};

// The record's JSON object, without the line feed.
std::string foreground_record_json(const ForegroundWatchRecord& record);

// Writes the object and a line feed to `out` and flushes it. Failures: "serialize foreground
// JSONL record", "write foreground JSONL newline" or "flush foreground JSONL record" over the
// I/O error.
void write_foreground_record(std::FILE* out, const ForegroundWatchRecord& record);

// The members `schema_version` and `attachment_id`, each after a comma unless it opens the
// object.
void write_jsonl_schema_version(std::string& out, std::uint32_t version);
void write_jsonl_attachment_id(std::string& out, std::uint64_t attachment_id);

}  // namespace kov::client
