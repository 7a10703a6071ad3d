// Debug text of the real protocol values: declared names, not wire names; None/Some, lists,
// maps, bytes and the escapes of debug strings.

#include <gtest/gtest.h>

#include "protocol/message.h"
#include "tests/protocol/golden.h"

namespace kov::protocol::testing {
namespace {

// Parses JSON into typed protocol values and compares their debug text with literal strings, so a
// renamed or reordered member shows up as a changed row. Request, reply and event payloads go
// through this helper, whose payload type the caller names, and a parse error becomes `err
// <message>` text to compare. Whole messages are read with deserialize_message and printed with
// debug_message instead.
template <class T>
void expect_debug_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::string debug;
    try {
      // Parsing and printing share one try, so a refused input becomes a readable mismatch on its
      // own row and the later rows still run. No row in this file expects an `err` text.
      debug = codec::debug_text(codec::from_json<T>(row.input));
    } catch (const common::Error& e) {
      debug = "err " + e.message();
    }
    EXPECT_EQ(debug, row.expected) << "input: " << row.input;
  }
}

TEST(DebugText, Messages) {
  std::vector<Row> rows = {
      {R"({"type":"request","id":1,"operation_id":"op","payload":{"Ping":{}}})",
       R"(Request { id: 1, operation_id: Some("op"), payload: Ping })"},
      {R"({"type":"request","id":1,"payload":{"SessionInfo":{}}})",
       R"(Request { id: 1, operation_id: None, payload: SessionInfo { selector: None } })"},
      {R"({"type":"response","id":2,"payload":{"Err":{"code":"busy","message":"try later"}}})",
       R"(Response { id: 2, payload: Err { code: "busy", message: "try later" } })"},
      {R"({"type":"response","id":2,"payload":{"Ok":{"Ack":{}}}})",
       R"(Response { id: 2, payload: Ok(Ack) })"},
      {R"({"type":"event","payload":{"ShuttingDown":{"reason":"a\nb\u001b"}}})",
       R"(Event { payload: ShuttingDown { reason: "a\nb\u{1b}" } })"},
  };
  for (const Row& row : rows) {
    // Nothing catches an Error here: a refused row ends the test, so neither the rows after it nor
    // the check below would run.
    EXPECT_EQ(debug_message(deserialize_message(row.input)), row.expected);
  }
  // Built in C++ without any JSON, this payload must print the same `Ok(Ack)` as the one nested in
  // the Response row above.
  EXPECT_EQ(debug_response_payload(ResponsePayload{ok::Ack{}}), "Ok(Ack)");
}

TEST(DebugText, Requests) {
  // Absent members still print: an optional one as None, `refresh` as false. The Base64 `aGk=`
  // becomes its two bytes, 104 and 105, and an environment given as B, A prints as A, B. FgDetach
  // has no members and prints as its bare name, without braces.
  expect_debug_rows<RequestPayload>({
      {R"({"ListJobs":{"limit":20}})", "ListJobs { limit: Some(20) }"},
      {R"({"ShowLog":{"tail_bytes":4096}})",
       "ShowLog { id: None, limit: None, tail_bytes: Some(4096) }"},
      {R"({"KillJob":{"id":"J3"}})", R"(KillJob { id: "J3" })"},
      {R"({"Subscribe":{"channels":[]}})", "Subscribe { channels: [] }"},
      {R"({"FgInput":{"data":"aGk="}})", "FgInput { data: [104, 105] }"},
      {R"({"Eval":{"input":":jobs","mode":"Cron"}})", R"(Eval { input: ":jobs", mode: Cron })"},
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{"B":"2","A":"1"}}})",
       R"(Handshake { session_id: "s", cwd: "/w", env: {"A": "1", "B": "2"}, refresh: false })"},
      {R"({"FgDetach":{}})", "FgDetach"},
  });
}

TEST(DebugText, Replies) {
  // Pong and Output hold their members directly, so braces follow the name; JobInfo wraps a struct
  // of the same name, so the name prints twice, `JobInfo(JobInfo { ... })`. Enum values print as
  // declared, `needs_refresh` as NeedsRefresh, and the `kind` tag of a script source or result
  // survives as the chosen name, Inline or Job. An Output without `encoding` prints Utf8.
  expect_debug_rows<OkPayload>({
      {R"({"Pong":{"version":"0.1.1","instance_id":"d1","generation_id":"g1","ready":true,"protocol_version":2,"capabilities":["named-sessions"]}})",
       R"(Pong { version: "0.1.1", instance_id: "d1", generation_id: "g1", ready: true, protocol_version: 2, capabilities: ["named-sessions"] })"},
      {R"({"JobList":[]})", "JobList([])"},
      {R"({"JobInfo":{"id":"J1","status":{"Cancelled":"User"},"pipeline":"p","open_hint":"fg"}})",
       R"(JobInfo(JobInfo { id: "J1", session_id: None, status: Cancelled(User), pipeline: "p", exit_code: None, start_scope: None, end_scope: None, open_hint: Fg, chain_id: None, chain_index: None, chain_total: None, pending_reason: None }))"},
      {R"({"CronList":[{"id":"c1","schedule":"d","command":"c","status":"scheduled"}]})",
       R"(CronList([CronInfo { id: "c1", session_id: None, schedule: "d", command: "c", status: Scheduled }]))"},
      {R"({"FgAttached":{"id":"J7","attachment_id":3,"role":"observer","control_available":true,"snapshot":"aGk="}})",
       R"(FgAttached(ForegroundAttachmentInfo { id: "J7", attachment_id: 3, role: Observer, control_available: true, snapshot: [104, 105], snapshot_truncated: false }))"},
      {R"({"ScriptCreated":{"script_id":"X1","source":{"kind":"inline"},"items":[{"index":0,"source":"s","result":{"kind":"job","job_id":"J1","open_hint":"stream"}}]}})",
       R"(ScriptCreated { script_id: "X1", source: Inline, items: [ScriptItemInfo { index: 0, source: "s", result: Job { job_id: "J1", start_scope: None, open_hint: Stream } }], submit_error: None })"},
      {R"({"ScriptInfo":{"script_id":"X1","status":"done","items":[],"submit_error":{"index":1,"source":"s","code":"c","message":"m"}}})",
       R"(ScriptInfo(ScriptInfo { script_id: "X1", status: Done, items: [], exit_code: None, failed_item_index: None, submit_error: Some(ScriptSubmitError { index: 1, source: "s", code: "c", message: "m" }) }))"},
      {R"({"Output":{"id":"J3","data":"hi\n","truncated":false}})",
       R"(Output { id: "J3", data: "hi\n", truncated: false, encoding: Utf8, base64: None })"},
      {R"({"SessionInfo":{"id":"s1","name":"w","scope_state":"needs_refresh","connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":-1,"updated_at_ms":0}})",
       R"(SessionInfo(SessionInfo { id: "s1", name: "w", scope_state: NeedsRefresh, scope_hash: None, connected_clients: 0, restart_safe: true, current: false, created_at_ms: -1, updated_at_ms: 0, archived_at_ms: None }))"},
      {R"({"HighlightResult":{"spans":[{"start":0,"end":1,"kind":"IdRef"}]}})",
       "HighlightResult { spans: [HighlightSpan { start: 0, end: 1, kind: IdRef }] }"},
  });
}

TEST(DebugText, Events) {
  // Some marks a member declared optional, not merely one that is present: `exit_code` prints as a
  // plain -1, while a chain job's `open_hint` prints as Some(Fg), unlike the plain Fg of JobInfo
  // in the replies.
  expect_debug_rows<EventPayload>({
      {R"({"OutputChunk":{"id":"J1","stream":"stdout","data":"x"}})",
       R"(OutputChunk { id: "J1", stream: Stdout, data: "x" })"},
      {R"({"ScriptFinished":{"script_id":"X1","status":"done","exit_code":-1}})",
       R"(ScriptFinished { script_id: "X1", status: Done, exit_code: -1, failed_item_index: None })"},
      {R"({"ChainProgress":{"chain":{"id":"C1","pipeline":"p","total_jobs":1,"jobs":[{"index":0,"pipeline":"p","status":"Killed","open_hint":"fg"}]}}})",
       R"(ChainProgress { chain: ChainInfo { id: "C1", pipeline: "p", total_jobs: 1, jobs: [ChainJobInfo { index: 0, pipeline: "p", status: Killed, job_id: None, start_scope: None, end_scope: None, open_hint: Some(Fg) }] } })"},
      {R"({"ScriptItemCreated":{"script_id":"X1","item":{"index":0,"source":"s","result":{"kind":"chain","chain_id":"C1","job_ids":["J1"],"chain":{"id":"C1","pipeline":"p","total_jobs":0,"jobs":[]}}}}})",
       R"(ScriptItemCreated { script_id: "X1", item: ScriptItemInfo { index: 0, source: "s", result: Chain { chain_id: "C1", job_ids: ["J1"], chain: ChainInfo { id: "C1", pipeline: "p", total_jobs: 0, jobs: [] } } } })"},
  });
}

}  // namespace
}  // namespace kov::protocol::testing
