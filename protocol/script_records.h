#pragma once
// What the daemon tells about a submitted script: the script as a whole, its items and what
// each item became, where its text came from, and where its submission stopped.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/chain_info.h"
#include "protocol/codec.h"
#include "protocol/open_hint.h"

namespace kov::protocol {

enum class ScriptStatus { Running, Done, Failed };
KOV_CODEC_ENUM(ScriptStatus);

// What one item became; tagged by `kind` inside its own object.
namespace script_item {
struct Job {
  std::string job_id;
  std::optional<std::string> start_scope;
  OpenHint open_hint = OpenHint::Stream;
  KOV_CODEC(Job);
};
struct Chain {
  std::string chain_id;
  std::vector<std::string> job_ids;
  ChainInfo chain;
  KOV_CODEC(Chain);
};
struct Cron {
  std::string cron_id;
  KOV_CODEC(Cron);
};
struct Message {
  std::string text;
  KOV_CODEC(Message);
};
}  // namespace script_item

struct ScriptItemResult
    : std::variant<script_item::Job, script_item::Chain, script_item::Cron, script_item::Message> {
  using variant::variant;
  KOV_CODEC(ScriptItemResult);
};

// Where the script's text came from; tagged by `kind` inside its own object.
namespace script_source {
struct Inline {
  KOV_UNIT(Inline);
};
struct File {
  std::string path;
  KOV_CODEC(File);
};
}  // namespace script_source

struct ScriptSource : std::variant<script_source::Inline, script_source::File> {
  using variant::variant;
  KOV_CODEC(ScriptSource);
};

struct ScriptItemInfo {
  std::uint64_t index = 0;
  std::string source;
  ScriptItemResult result;
  KOV_CODEC(ScriptItemInfo);
};

// The item at which the submission of a script stopped.
struct ScriptSubmitError {
  std::uint64_t index = 0;
  std::string source;
  std::string code;
  std::string message;
  KOV_CODEC(ScriptSubmitError);
};

struct ScriptInfo {
  std::string script_id;
  ScriptStatus status = ScriptStatus::Running;
  std::vector<ScriptItemInfo> items;
  std::optional<std::int32_t> exit_code;
  std::optional<std::uint64_t> failed_item_index;
  std::optional<ScriptSubmitError> submit_error;
  KOV_CODEC(ScriptInfo);
};

}  // namespace kov::protocol
