/*
 * Each event is a plain struct that owns its strings and byte buffers, so it stays valid after the
 * input it was read from is gone. EventPayload gathers the structs into one variant, and a
 * receiver picks its handling by the active alternative. Ids held as text tie an event to its job,
 * script or cron entry; no event points to another. A new event needs its own struct with a codec
 * declaration and a place in the variant.
 */
#pragma once
// The events the daemon pushes to its clients unasked, in wire order, and the two value enums
// that only events carry.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/chain_info.h"
#include "protocol/codec.h"
#include "protocol/job_status.h"
#include "protocol/open_hint.h"
#include "protocol/script_records.h"

namespace kov::protocol {

enum class OutputStream { Stdout, Stderr };
KOV_CODEC_ENUM(OutputStream);

enum class ScriptFinishStatus { Done, Failed };
KOV_CODEC_ENUM(ScriptFinishStatus);

namespace event {
struct JobStateChanged {
  std::string job_id;
  JobStatus old_state;
  JobStatus new_state;
  std::optional<std::string> end_scope;
  std::optional<std::string> chain_id;
  // Optional, so index 0 stays distinct from no index at all.
  std::optional<std::uint64_t> chain_index;
  KOV_CODEC(JobStateChanged);
};
struct JobCreated {
  std::string job_id;
  std::string pipeline;
  std::optional<std::string> start_scope;
  OpenHint open_hint = OpenHint::Stream;
  std::optional<std::string> chain_id;
  std::optional<std::uint64_t> chain_index;
  std::optional<std::uint64_t> chain_total;
  KOV_CODEC(JobCreated);
};
struct ChainProgress {
  ChainInfo chain;
  KOV_CODEC(ChainProgress);
};
struct ScriptItemCreated {
  std::string script_id;
  ScriptItemInfo item;
  KOV_CODEC(ScriptItemCreated);
};
// Nothing here ties the three result fields together: a default value reads as Done, exit code 0
// and no failed item, so whoever reports a failure must set each of them.
struct ScriptFinished {
  std::string script_id;
  ScriptFinishStatus status = ScriptFinishStatus::Done;
  std::int32_t exit_code = 0;
  std::optional<std::uint64_t> failed_item_index;
  KOV_CODEC(ScriptFinished);
};
struct JobRemoved {
  std::string job_id;
  KOV_CODEC(JobRemoved);
};
struct CronTriggered {
  std::string cron_id;
  std::string job_id;
  KOV_CODEC(CronTriggered);
};
struct CronRemoved {
  std::string cron_id;
  KOV_CODEC(CronRemoved);
};
struct OutputChunk {
  std::string id;
  OutputStream stream = OutputStream::Stdout;
  // Text only: the JSON reader rejects a string with invalid UTF-8, such as a lone 0xFF byte, so
  // such output cannot travel here unencoded.
  std::string data;
  KOV_CODEC(OutputChunk);
};
// `base64` is kept as the text received; the reader decodes it before use.
struct OutputChunkBinary {
  std::string id;
  OutputStream stream = OutputStream::Stdout;
  std::string base64;
  KOV_CODEC(OutputChunkBinary);
};
struct OutputEof {
  std::string id;
  KOV_CODEC(OutputEof);
};
struct FgOutput {
  std::string id;
  std::uint64_t attachment_id = 0;
  std::vector<std::uint8_t> data;
  KOV_CODEC(FgOutput);
};
struct FgControlChanged {
  std::string id;
  std::uint64_t attachment_id = 0;
  bool control_available = false;
  KOV_CODEC(FgControlChanged);
};
struct FgExited {
  std::string id;
  std::uint64_t attachment_id = 0;
  std::string reason;
  KOV_CODEC(FgExited);
};
struct ShuttingDown {
  std::string reason;
  KOV_CODEC(ShuttingDown);
};
}  // namespace event

// A default-constructed payload holds JobStateChanged, the first alternative, with both states
// Pending; reordering the list changes that.
struct EventPayload
    : std::variant<event::JobStateChanged, event::JobCreated, event::ChainProgress,
                   event::ScriptItemCreated, event::ScriptFinished, event::JobRemoved,
                   event::CronTriggered, event::CronRemoved, event::OutputChunk,
                   event::OutputChunkBinary, event::OutputEof, event::FgOutput,
                   event::FgControlChanged, event::FgExited, event::ShuttingDown> {
  using variant::variant;
  KOV_CODEC(EventPayload);
};

}  // namespace kov::protocol
