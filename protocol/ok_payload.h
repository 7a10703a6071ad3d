/*
 * Holds one success reply at a time in `OkPayload`, a variant over the reply types. A reply is
 * built as one of those types and becomes an `OkPayload` through the inherited constructors; the
 * codecs declared with `KOV_CODEC` take it to and from the wire. The type held tells replies
 * apart, so two of the same shape, such as `CronAdded` and `EvalText` with one string each, stay
 * separate structs.
 */
#pragma once
// The success replies of the daemon, in wire order. A newtype variant holds its record or list
// directly (`JobInfo`, `std::vector<JobInfo>` for `JobList`, ...); the others are the structs of
// namespace `ok`.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/chain_info.h"
#include "protocol/codec.h"
#include "protocol/completion_item.h"
#include "protocol/cron_info.h"
#include "protocol/foreground_attachment_info.h"
#include "protocol/highlight_span.h"
#include "protocol/job_info.h"
#include "protocol/open_hint.h"
#include "protocol/page_info.h"
#include "protocol/scope_info.h"
#include "protocol/script_records.h"
#include "protocol/session_info.h"
#include "protocol/stream_text.h"

namespace kov::protocol {

namespace ok {
struct Ack {
  KOV_CODEC(Ack);
};
// A script whose submission stopped part way can still be answered with this success reply:
// `submit_error` then names the item it stopped at and stands beside `items` instead of replacing
// it, so a reader has to look at both.
struct ScriptCreated {
  std::string script_id;
  ScriptSource source;
  std::vector<ScriptItemInfo> items;
  std::optional<ScriptSubmitError> submit_error;
  KOV_CODEC(ScriptCreated);
};
// The three chain members are separate optionals that the type does not force to be set together,
// so test each before use. `warnings` belongs to a success: a filled list does not mean the job
// was refused.
struct JobCreated {
  std::string job_id;
  std::optional<std::string> start_scope;
  OpenHint open_hint = OpenHint::Stream;
  std::optional<std::string> chain_id;
  std::optional<std::uint64_t> chain_index;
  std::optional<std::uint64_t> chain_total;
  std::vector<std::string> warnings;
  KOV_CODEC(JobCreated);
};
struct ChainCreated {
  std::string chain_id;
  std::vector<std::string> job_ids;
  ChainInfo chain;
  std::vector<std::string> warnings;
  KOV_CODEC(ChainCreated);
};
struct CronAdded {
  std::string cron_id;
  KOV_CODEC(CronAdded);
};
struct ScopeCreated {
  std::string hash;
  std::string summary;
  KOV_CODEC(ScopeCreated);
};
// `OkPayload` carries both this form and the bare `std::vector<JobInfo>`, so a reader of job
// listings has two types to handle. Crons and scopes are paired the same way.
struct JobListPage {
  std::vector<JobInfo> jobs;
  PageInfo page;
  KOV_CODEC(JobListPage);
};
struct CronListPage {
  std::vector<CronInfo> crons;
  PageInfo page;
  KOV_CODEC(CronListPage);
};
struct ScopeListPage {
  std::vector<ScopeInfo> scopes;
  PageInfo page;
  KOV_CODEC(ScopeListPage);
};
struct Output {
  std::string id;
  std::string data;
  bool truncated = false;
  OutputEncoding encoding = OutputEncoding::Utf8;
  std::optional<std::string> base64;  // kept as received; left out of the output when absent
  KOV_CODEC(Output);
};
struct JobOutput {
  std::string id;
  StreamText stdout;
  StreamText stderr;
  bool stderr_pty_merged = false;
  KOV_CODEC(JobOutput);
};
struct EvalText {
  std::string text;
  KOV_CODEC(EvalText);
};
struct TextOutput {
  std::string text;
  bool truncated = false;
  OutputEncoding encoding = OutputEncoding::Utf8;
  std::optional<std::string> base64;  // kept as received; left out of the output when absent
  KOV_CODEC(TextOutput);
};
struct CompletionList {
  std::vector<CompletionItem> items;
  KOV_CODEC(CompletionList);
};
struct HighlightResult {
  std::vector<HighlightSpan> spans;
  KOV_CODEC(HighlightResult);
};
struct FgRoleChanged {
  std::string id;
  std::uint64_t attachment_id = 0;
  ForegroundRole role = ForegroundRole::Controller;
  bool control_available = false;
  KOV_CODEC(FgRoleChanged);
};
// A default-built value says `ready` but has protocol version 0, so the sender has to fill in the
// version.
struct Pong {
  std::string version;
  std::string instance_id;
  std::string generation_id;
  bool ready = true;
  std::uint32_t protocol_version = 0;
  std::vector<std::string> capabilities;
  KOV_CODEC(Pong);
};
struct RestartAccepted {
  std::string restart_id;
  std::string daemon_instance_id;
  std::string target_generation;
  KOV_CODEC(RestartAccepted);
};
}  // namespace ok

// The order of the alternatives sets `index()`: `ok::Ack` is 0, `JobInfo` 6 and
// `std::vector<JobInfo>` 7. A type put in the middle moves those after it. A default-built payload
// holds `ok::Ack`.
struct OkPayload
    : std::variant<ok::Ack, ok::ScriptCreated, ok::JobCreated, ok::ChainCreated, ok::CronAdded,
                   ok::ScopeCreated, JobInfo, std::vector<JobInfo>, ok::JobListPage,
                   std::vector<CronInfo>, ok::CronListPage, ScopeInfo, std::vector<ScopeInfo>,
                   ok::ScopeListPage, SessionInfo, std::vector<SessionInfo>, ScriptInfo, ok::Output,
                   ok::JobOutput, ok::EvalText, ok::TextOutput, ok::CompletionList,
                   ok::HighlightResult, ForegroundAttachmentInfo, ok::FgRoleChanged, ok::Pong,
                   ok::RestartAccepted> {
  using variant::variant;
  KOV_CODEC(OkPayload);
};

}  // namespace kov::protocol
