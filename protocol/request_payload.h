/*
 * Declares one plain struct per request and joins them in `RequestPayload`, which holds one at a
 * time. A sender fills a struct and hands it to the payload through the inherited constructors; a
 * receiver tells requests apart by the type held, so even requests without members, such as `Ping`
 * and `Shutdown`, have a type each. Namespace `request` keeps `SessionInfo`, `ScriptInfo` and
 * `JobOutput` apart from the reply records of the same names.
 */
#pragma once
// The body of every request a client sends: one variant per daemon operation, in wire order.
// Requests are decoded strictly: a member that a variant does not declare is an error.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/codec.h"
#include "protocol/eval_mode.h"

namespace kov::protocol {

namespace request {
struct Eval {
  std::string input;
  EvalMode mode = EvalMode::Job;
  KOV_CODEC(Eval);
};
struct RunScript {
  std::string path;
  std::string input;
  KOV_CODEC(RunScript);
};
struct Handshake {
  std::string session_id;
  std::string cwd;
  std::map<std::string, std::string> env;
  bool refresh = false;
  KOV_CODEC(Handshake);
};
struct CreateSession {
  std::string name;
  KOV_CODEC(CreateSession);
};
struct ListSessions {
  KOV_CODEC(ListSessions);
};
struct ListArchivedSessions {
  KOV_CODEC(ListArchivedSessions);
};
struct ListAllSessions {
  KOV_CODEC(ListAllSessions);
};
struct ArchiveSession {
  std::string selector;
  KOV_CODEC(ArchiveSession);
};
struct RestoreSession {
  std::string selector;
  KOV_CODEC(RestoreSession);
};
struct AttachSession {
  std::string selector;
  bool refresh = false;
  KOV_CODEC(AttachSession);
};
// The selector may be absent here, while `ArchiveSession`, `RestoreSession` and `AttachSession`
// hold a plain string. Absent and empty are two different values.
struct SessionInfo {
  std::optional<std::string> selector;
  KOV_CODEC(SessionInfo);
};
struct Subscribe {
  std::vector<std::string> channels;
  KOV_CODEC(Subscribe);
};
struct Unsubscribe {
  std::vector<std::string> channels;
  KOV_CODEC(Unsubscribe);
};
struct FgAttach {
  std::string id;
  KOV_CODEC(FgAttach);
};
struct FgWatch {
  std::string id;
  KOV_CODEC(FgWatch);
};
struct FgClaimControl {
  KOV_CODEC(FgClaimControl);
};
struct FgReleaseControl {
  KOV_CODEC(FgReleaseControl);
};
struct FgDetach {
  KOV_CODEC(FgDetach);
};
// Input is held as bytes, not as text, so it need not be valid UTF-8 and may contain control
// codes: Ctrl-C is the single byte 3.
struct FgInput {
  std::vector<std::uint8_t> data;
  KOV_CODEC(FgInput);
};
// Sizes are 16 bits wide, like the rows and columns of a POSIX `winsize`, so 65535 is the largest.
// A default-built value has size 0 by 0.
struct FgResize {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  KOV_CODEC(FgResize);
};
// `cursor` is a plain number that the type does not tie to the length of `input`, so its range is
// for the receiver to check.
struct Complete {
  std::string input;
  std::uint64_t cursor = 0;
  KOV_CODEC(Complete);
};
struct Highlight {
  std::string input;
  KOV_CODEC(Highlight);
};
// An absent limit can be told from a limit of 0, which a plain number could not express.
// `ListCrons` and `ListScopes` work alike.
struct ListJobs {
  std::optional<std::uint64_t> limit;
  KOV_CODEC(ListJobs);
};
struct ListCrons {
  std::optional<std::uint64_t> limit;
  KOV_CODEC(ListCrons);
};
struct ListScopes {
  std::optional<std::uint64_t> limit;
  KOV_CODEC(ListScopes);
};
struct ScriptInfo {
  std::string id;
  KOV_CODEC(ScriptInfo);
};
struct ShowLog {
  std::optional<std::string> id;
  std::optional<std::uint64_t> limit;
  std::optional<std::uint64_t> tail_bytes;
  KOV_CODEC(ShowLog);
};
// Each stream has its own optional byte count, so one can be given without the other.
struct JobOutput {
  std::string id;
  std::optional<std::uint64_t> stdout_bytes;
  std::optional<std::uint64_t> stderr_bytes;
  KOV_CODEC(JobOutput);
};
struct KillJob {
  std::string id;
  KOV_CODEC(KillJob);
};
struct CancelExecution {
  std::string id;
  KOV_CODEC(CancelExecution);
};
struct RemoveCron {
  std::string id;
  KOV_CODEC(RemoveCron);
};
struct ShowEnv {
  std::optional<std::uint64_t> tail_bytes;
  KOV_CODEC(ShowEnv);
};
struct ShowConfig {
  std::optional<std::uint64_t> tail_bytes;
  KOV_CODEC(ShowConfig);
};
struct Ping {
  KOV_CODEC(Ping);
};
struct Restart {
  KOV_CODEC(Restart);
};
struct Shutdown {
  KOV_CODEC(Shutdown);
};
}  // namespace request

// `index()` follows this list, and a default-built payload holds an empty `Eval` in mode `Job`, so
// a forgotten assignment looks like a real request.
struct RequestPayload
    : std::variant<request::Eval, request::RunScript, request::Handshake, request::CreateSession,
                   request::ListSessions, request::ListArchivedSessions, request::ListAllSessions,
                   request::ArchiveSession, request::RestoreSession, request::AttachSession,
                   request::SessionInfo, request::Subscribe, request::Unsubscribe,
                   request::FgAttach, request::FgWatch, request::FgClaimControl,
                   request::FgReleaseControl, request::FgDetach, request::FgInput,
                   request::FgResize, request::Complete, request::Highlight, request::ListJobs,
                   request::ListCrons, request::ListScopes, request::ScriptInfo, request::ShowLog,
                   request::JobOutput, request::KillJob, request::CancelExecution,
                   request::RemoveCron, request::ShowEnv, request::ShowConfig, request::Ping,
                   request::Restart, request::Shutdown> {
  using variant::variant;
  KOV_CODEC(RequestPayload);
};

}  // namespace kov::protocol
