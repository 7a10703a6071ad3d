/*
 * Builds fixed sample values for the protocol's requests, events, responses, record unions and
 * whole messages, which the round-trip tests encode, decode and compare. Small helpers make single
 * records, the per-union functions place these in lists, and message_samples() wraps the request,
 * response and event lists in envelopes. In the lists that are checked variant by variant,
 * position is part of the contract: element i must hold variant i. The values lean towards edges
 * such as numeric limits, absent members, empty lists and characters that JSON has to escape. Each
 * call builds fresh values, so callers may move from or change what they get.
 */
#include "tests/protocol_types/samples.h"

#include <cstdint>
#include <limits>

namespace kov::protocol::testing {
namespace {

std::vector<std::uint8_t> every_byte() {
  std::vector<std::uint8_t> bytes;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

// The two jobs cover both shapes of a chain entry: the first has its job id, scopes and hint set,
// the second leaves them at their defaults. The second status is a CancelReason assigned directly,
// since that enum is itself one of the alternatives of a job status.
ChainInfo sample_chain() {
  return ChainInfo{
      .id = "C1",
      .pipeline = "make && make test",
      .total_jobs = 2,
      .jobs = {ChainJobInfo{.index = 0,
                            .pipeline = "make",
                            .status = job_status::Done{},
                            .job_id = "J1",
                            .start_scope = "s1",
                            .end_scope = "s2",
                            .open_hint = OpenHint::Stream},
               ChainJobInfo{
                   .index = 1, .pipeline = "make test", .status = CancelReason::ChainAborted}},
  };
}

// Nearly every member is set, with `end_scope` explicitly absent. The exit code is negative to
// exercise the sign, `chain_index` is a present 0 that must not turn into an absent value, and the
// quotes in `pending_reason` need escaping in JSON.
JobInfo sample_job() {
  return JobInfo{.id = "J3",
                 .session_id = "S1",
                 .status = job_status::Running{},
                 .pipeline = "sleep 5 | cat",
                 .exit_code = -1,
                 .start_scope = "s1",
                 .end_scope = std::nullopt,
                 .open_hint = OpenHint::Fg,
                 .chain_id = "C1",
                 .chain_index = 0,
                 .chain_total = 2,
                 .pending_reason = "waiting for \"lock\""};
}

// Counterpart to sample_job(): the members not named keep their defaults. The check mark puts a
// multi-byte character into the text.
JobInfo plain_job() {
  return JobInfo{.id = "J4", .status = job_status::Pending{}, .pipeline = "echo ✓"};
}

ScriptItemInfo sample_item() {
  return ScriptItemInfo{
      .index = 2, .source = "every 5m echo hi", .result = script_item::Cron{.cron_id = "R1"}};
}

ScriptSubmitError sample_submit_error() {
  return ScriptSubmitError{.index = 3, .source = "bad (", .code = "parse", .message = "unclosed ("};
}

CronInfo sample_cron() {
  return CronInfo{.id = "R1",
                  .session_id = "S1",
                  .schedule = "every 5m",
                  .command = "echo hi",
                  .status = CronStatus::Paused};
}

ScopeInfo sample_scope() {
  return ScopeInfo{.hash = "ab12", .parent = "0f0f", .cwd = "/w", .env_count = 42};
}

// The three timestamps exercise different cases: a negative number, one too large for 32 bits, and
// a 0 that has to stay distinct from an absent value.
SessionInfo sample_session() {
  return SessionInfo{.id = "S1",
                     .name = "work",
                     .scope_state = ScopeState::NeedsRefresh,
                     .scope_hash = "ab12",
                     .connected_clients = 2,
                     .restart_safe = true,
                     .current = true,
                     .created_at_ms = -5,
                     .updated_at_ms = 1700000000000,
                     .archived_at_ms = 0};
}

// The numbers agree with each other: 2 of 10 entries are shown because the limit is 2, hence
// `truncated`.
PageInfo sample_page() {
  return PageInfo{.total = 10, .shown = 2, .limit = 2, .truncated = true};
}

}  // namespace

// One value per request variant, in wire order. expect_every_variant() compares each value's index
// with its position, so a new variant goes in at its wire position, not at the end. SessionInfo is
// written with `request::` because the using-directive alone would leave it ambiguous with the
// record of the same name that sample_session() returns.
std::vector<RequestPayload> request_samples() {
  using namespace request;
  // The values aim at encoding edges. The Handshake `env` is not listed in key order and holds a
  // non-ASCII key and an escape character. FgInput carries all 256 byte values, which make 344
  // base64 characters: 85 groups of three bytes, and one byte left over that needs two `=`.
  // FgResize takes the u16 maximum and 0, and ListJobs the largest 64-bit limit.
  return {
      Eval{.input = ":jobs\n\t\"x\"", .mode = EvalMode::Cron},
      RunScript{.path = "build.kov", .input = "make\nmake test\n"},
      Handshake{.session_id = "kov-1",
                .cwd = "/home/u",
                .env = {{"PATH", "/bin"}, {"A", "1"}, {"é", "\x1b[0m"}},
                .refresh = true},
      CreateSession{.name = "work"},
      ListSessions{},
      ListArchivedSessions{},
      ListAllSessions{},
      ArchiveSession{.selector = "work"},
      RestoreSession{.selector = "S1"},
      AttachSession{.selector = "work", .refresh = true},
      request::SessionInfo{.selector = "work"},
      Subscribe{.channels = {"jobs", "crons", "system"}},
      Unsubscribe{.channels = {"output:J3"}},
      FgAttach{.id = "J3"},
      FgWatch{.id = "J4"},
      FgClaimControl{},
      FgReleaseControl{},
      FgDetach{},
      FgInput{.data = every_byte()},
      FgResize{.cols = 65535, .rows = 0},
      Complete{.input = ":ki", .cursor = 3},
      Highlight{.input = ":kill J3"},
      ListJobs{.limit = std::numeric_limits<std::uint64_t>::max()},
      ListCrons{.limit = std::nullopt},
      ListScopes{.limit = 20},
      request::ScriptInfo{.id = "X1"},
      ShowLog{.id = std::nullopt, .limit = 50, .tail_bytes = 4096},
      request::JobOutput{.id = "J3", .stdout_bytes = 4096, .stderr_bytes = std::nullopt},
      KillJob{.id = "J3"},
      CancelExecution{.id = "C1"},
      RemoveCron{.id = "R1"},
      ShowEnv{.tail_bytes = 0},
      ShowConfig{.tail_bytes = std::nullopt},
      Ping{},
      Restart{},
      Shutdown{},
  };
}

// One value per event variant, in wire order.
std::vector<EventPayload> event_samples() {
  using namespace event;
  // Some values would make no sense together in a running system, such as a `chain_index` without
  // a `chain_id`; the codec has to carry members independently of one another. `-2147483647 - 1`
  // reaches the lowest 32-bit integer without writing 2147483648, which does not fit an int. The
  // `base64` member of OutputChunkBinary is plain text to the codec, so `not base64!` must survive
  // unchanged, whereas FgOutput holds raw bytes, including a zero and 0xff.
  return {
      JobStateChanged{.job_id = "J3",
                      .old_state = job_status::Running{},
                      .new_state = CancelReason::Timeout,
                      .end_scope = "s2",
                      .chain_id = std::nullopt,
                      .chain_index = 1},
      event::JobCreated{.job_id = "J5",
                        .pipeline = "top",
                        .start_scope = std::nullopt,
                        .open_hint = OpenHint::Fg,
                        .chain_id = "C1",
                        .chain_index = 1,
                        .chain_total = 2},
      ChainProgress{.chain = sample_chain()},
      ScriptItemCreated{.script_id = "X1", .item = sample_item()},
      ScriptFinished{.script_id = "X1",
                     .status = ScriptFinishStatus::Failed,
                     .exit_code = -2147483647 - 1,
                     .failed_item_index = 3},
      JobRemoved{.job_id = "J3"},
      CronTriggered{.cron_id = "R1", .job_id = "J9"},
      CronRemoved{.cron_id = "R1"},
      OutputChunk{.id = "J3", .stream = OutputStream::Stderr, .data = "warn: ✗\n"},
      OutputChunkBinary{.id = "J3", .stream = OutputStream::Stdout, .base64 = "not base64!"},
      OutputEof{.id = "J3"},
      FgOutput{.id = "J5", .attachment_id = 7, .data = {'h', 'i', 0, 0xff}},
      FgControlChanged{.id = "J5", .attachment_id = 7, .control_available = true},
      FgExited{.id = "J5", .attachment_id = 7, .reason = "detached"},
      ShuttingDown{.reason = "restart"},
  };
}

// One value per Ok variant, in wire order. Some variants are bare records or vectors of records,
// so sample_job() and a vector of JobInfo stand in the list without a wrapper. A vector's element
// type is spelled out because it selects the variant.
std::vector<OkPayload> ok_samples() {
  using namespace ok;
  // Lists appear empty, with one entry and with several, and `warnings` also holds an empty
  // string, which must not be dropped. The second highlight span ends before it starts (5 to 2),
  // so a range check added to decoding would make this sample fail. In Output, `aGkK` is the
  // base64 form of the `hi` and newline in `data`. The attachment id and protocol version sit at
  // the 64-bit and 32-bit unsigned maximum.
  return {
      Ack{},
      ScriptCreated{
          .script_id = "X1",
          .source = script_source::File{.path = "build.kov"},
          .items = {sample_item(), ScriptItemInfo{.index = 0,
                                                  .source = "make",
                                                  .result = script_item::Message{.text = "ok"}}},
          .submit_error = sample_submit_error()},
      ok::JobCreated{.job_id = "J7",
                     .start_scope = "s1",
                     .open_hint = OpenHint::Stream,
                     .chain_id = std::nullopt,
                     .chain_index = std::nullopt,
                     .chain_total = std::nullopt,
                     .warnings = {"slow", ""}},
      ChainCreated{
          .chain_id = "C1", .job_ids = {"J1", "J2"}, .chain = sample_chain(), .warnings = {}},
      CronAdded{.cron_id = "R2"},
      ScopeCreated{.hash = "ab12", .summary = "cd /w"},
      sample_job(),
      std::vector<JobInfo>{sample_job(), plain_job()},
      JobListPage{.jobs = {plain_job()}, .page = sample_page()},
      std::vector<CronInfo>{
          sample_cron(),
          CronInfo{.id = "R3", .schedule = "at 5", .command = "x", .status = CronStatus::Expired}},
      CronListPage{.crons = {}, .page = PageInfo{.total = 0, .shown = 0}},
      sample_scope(),
      std::vector<ScopeInfo>{ScopeInfo{.hash = "00", .cwd = "/"}, sample_scope()},
      ScopeListPage{.scopes = {sample_scope()}, .page = sample_page()},
      sample_session(),
      std::vector<SessionInfo>{
          sample_session(),
          SessionInfo{.id = "S2", .name = "other", .scope_state = ScopeState::ReadyVolatile}},
      ScriptInfo{.script_id = "X1",
                 .status = ScriptStatus::Failed,
                 .items = {sample_item()},
                 .exit_code = 2,
                 .failed_item_index = 0,
                 .submit_error = std::nullopt},
      Output{.id = "J3",
             .data = "hi\n",
             .truncated = true,
             .encoding = OutputEncoding::Base64,
             .base64 = "aGkK"},
      ok::JobOutput{.id = "J3",
                    .stdout = StreamText{.data = "out", .truncated = false},
                    .stderr = StreamText{.data = "",
                                         .truncated = true,
                                         .encoding = OutputEncoding::Base64,
                                         .base64 = "AAE="},
                    .stderr_pty_merged = true},
      EvalText{.text = "3 jobs"},
      TextOutput{.text = "A=1", .truncated = false},
      CompletionList{
          .items = {CompletionItem{.label = "jobs",
                                   .insert_text = "jobs ",
                                   .kind = CompletionKind::Command,
                                   .detail = "list jobs"},
                    CompletionItem{
                        .label = "J3", .insert_text = "J3", .kind = CompletionKind::Operator}}},
      HighlightResult{.spans = {HighlightSpan{.start = 0, .end = 1, .kind = HighlightKind::Error},
                                HighlightSpan{.start = 5, .end = 2, .kind = HighlightKind::IdRef}}},
      ForegroundAttachmentInfo{.id = "J7",
                               .attachment_id = std::numeric_limits<std::uint64_t>::max(),
                               .role = ForegroundRole::Observer,
                               .control_available = true,
                               .snapshot = {'h', 'i'},
                               .snapshot_truncated = true},
      FgRoleChanged{.id = "J7",
                    .attachment_id = 3,
                    .role = ForegroundRole::Controller,
                    .control_available = false},
      Pong{.version = "0.1.1",
           .instance_id = "d1",
           .generation_id = "g1",
           .ready = false,
           .protocol_version = 4294967295u,
           .capabilities = {"named-sessions", "session-archive", "foreground-observers",
                            "session-handshake-required"}},
      RestartAccepted{.restart_id = "r1", .daemon_instance_id = "d1", .target_generation = "g2"},
  };
}

std::vector<ResponsePayload> response_samples() {
  std::vector<ResponsePayload> samples;
  // The range-for keeps the temporary vector alive for the whole loop, so its elements can be
  // bound by non-const reference and moved out.
  for (OkPayload& ok : ok_samples()) samples.emplace_back(std::move(ok));
  // Adds the error side after the 27 Ok values, giving 28 responses in all.
  samples.emplace_back(ResponseError{.code = "busy", .message = "try \"later\""});
  return samples;
}

// Five plain states, then a CancelReason as the last alternative. One reason is enough here, since
// the others are covered by the value enum test.
std::vector<JobStatus> job_status_samples() {
  return {job_status::Pending{}, job_status::Running{}, job_status::Done{},
          job_status::Failed{},  job_status::Killed{},  CancelReason::User};
}

// The chain has an empty `job_ids` next to a filled `chain`, so the two are carried separately.
std::vector<ScriptItemResult> script_item_result_samples() {
  return {
      script_item::Job{.job_id = "J1", .start_scope = std::nullopt, .open_hint = OpenHint::Fg},
      script_item::Chain{.chain_id = "C1", .job_ids = {}, .chain = sample_chain()},
      script_item::Cron{.cron_id = "R1"},
      script_item::Message{.text = "defined x"},
  };
}

std::vector<ScriptSource> script_source_samples() {
  return {script_source::Inline{}, script_source::File{.path = "a.kov"}};
}

// Yields 80 messages: 36 requests, one extra request, 28 responses and 15 events. Their order is
// free, as the test does not compare positions.
std::vector<Message> message_samples() {
  std::vector<Message> messages;
  // The counter runs on from requests to responses, giving requests ids 1 to 36 and responses 37
  // to 64. A response id therefore does not refer to a request in this list.
  std::uint32_t id = 1;
  for (RequestPayload& payload : request_samples()) {
    messages.emplace_back(Request{.id = id++, .operation_id = std::nullopt, .payload = payload});
  }
  // The only message with an operation id, and the one with the largest 32-bit request id. It
  // leaves the counter alone.
  messages.emplace_back(
      Request{.id = 4294967295u, .operation_id = "op-1", .payload = request::Ping{}});
  for (ResponsePayload& payload : response_samples()) {
    messages.emplace_back(Response{.id = id++, .payload = payload});
  }
  // Events carry no id, only their payload.
  for (EventPayload& payload : event_samples()) messages.emplace_back(Event{.payload = payload});
  return messages;
}

}  // namespace kov::protocol::testing
