// Events: the union's outer forms, lenient members, defaults of the foreground events, the
// array form and the two value enums of events, as exact texts.

#include "protocol/event_payload.h"

#include <gtest/gtest.h>

#include "tests/protocol/golden.h"

namespace kov::protocol::testing {
namespace {

// Feeds JSON texts to the event types and compares the outcome with one exact string: `ok ` and
// the value written back as compact JSON, or `err ` and the decoder's message. Since accepted
// values are written out again, a row shows both what the reader tolerates and the one form the
// writer gives, with members in declared order and defaults filled in. The tests go from the outer
// single-key map to the members inside it, then to members given by position, and last to the
// small string enums.
TEST(EventPayload, OuterForms) {
  // The name is resolved before the form is judged: the bare string "ShuttingDown" is known and
  // fails for lacking a body, while "Shutdown" fails as unknown. That message lists every event
  // name in order, so adding, renaming or moving an event changes this row. An empty map and a map
  // with two keys get the same refusal.
  expect_rows<EventPayload>({
      {R"("ShuttingDown")", "err invalid type: unit variant, expected struct variant"},
      {R"("Shutdown")",
       "err unknown variant `Shutdown`, expected one of `JobStateChanged`, `JobCreated`, "
       "`ChainProgress`, `ScriptItemCreated`, `ScriptFinished`, `JobRemoved`, `CronTriggered`, "
       "`CronRemoved`, `OutputChunk`, `OutputChunkBinary`, `OutputEof`, `FgOutput`, "
       "`FgControlChanged`, `FgExited`, `ShuttingDown`"},
      {R"({})", "err invalid value: map, expected map with a single key"},
      {R"({"JobRemoved":{"job_id":"J1"},"OutputEof":{"id":"J1"}})",
       "err invalid value: map, expected map with a single key"},
      {R"({"OutputEof":null})", "err invalid type: null, expected struct variant"},
      {R"(true)", "err invalid type: boolean `true`, expected string or map"},
  });
}

TEST(EventPayload, Members) {
  // Absent and null are different inputs. A defaulted member such as `attachment_id` may be left
  // out and becomes 0, but null is refused; an optional one such as `failed_item_index` accepts
  // both and is written as null. Repeating a known member is an error, while the unknown `x` may
  // appear twice. Input order is free: `job_id` before `cron_id` comes back with `cron_id` first.
  // When several members are missing, the error names the first in declared order, as `old_state`
  // shows. In the Base64 error, 33 is the character code of `!` and offset 3 counts from zero.
  expect_rows<EventPayload>({
      // Unknown members are skipped, whatever they hold.
      {R"({"OutputEof":{"id":"J1","extra":[1,{"a":[]},2]}})", R"(ok {"OutputEof":{"id":"J1"}})"},
      {R"({"CronTriggered":{"job_id":"J9","cron_id":"R1","x":null,"x":1}})",
       R"(ok {"CronTriggered":{"cron_id":"R1","job_id":"J9"}})"},
      {R"({"JobRemoved":{"job_id":"J1","job_id":"J2"}})", "err duplicate field `job_id`"},
      // FgOutput: `id` and `attachment_id` default; `data` is Base64.
      {R"({"FgOutput":{"data":""}})", R"(ok {"FgOutput":{"id":"","attachment_id":0,"data":""}})"},
      {R"({"FgOutput":{}})", "err missing field `data`"},
      {R"({"FgOutput":{"id":null,"data":""}})", "err invalid type: null, expected a string"},
      {R"({"FgOutput":{"attachment_id":null,"data":""}})", "err invalid type: null, expected u64"},
      {R"({"FgOutput":{"data":"aGk!"}})", "err Invalid symbol 33, offset 3."},
      {R"({"FgControlChanged":{"control_available":true}})", "err missing field `id`"},
      {R"({"FgControlChanged":{"id":"J1","control_available":true}})",
       R"(ok {"FgControlChanged":{"id":"J1","attachment_id":0,"control_available":true}})"},
      {R"({"FgExited":{"reason":"done"}})", "err missing field `id`"},
      {R"({"FgExited":{"id":"J1","reason":"done"}})",
       R"(ok {"FgExited":{"id":"J1","attachment_id":0,"reason":"done"}})"},
      {R"({"FgExited":{"id":"J1","attachment_id":-1,"reason":"done"}})",
       "err invalid value: integer `-1`, expected u64"},
      // OutputChunkBinary keeps its text unchecked.
      {R"({"OutputChunkBinary":{"id":"J1","stream":"stdout","base64":"%%% not base64"}})",
       R"(ok {"OutputChunkBinary":{"id":"J1","stream":"stdout","base64":"%%% not base64"}})"},
      // ScriptFinished: `exit_code` is a plain i32, `failed_item_index` optional.
      {R"({"ScriptFinished":{"script_id":"X1","status":"done"}})", "err missing field `exit_code`"},
      {R"({"ScriptFinished":{"script_id":"X1","status":"done","exit_code":null}})",
       "err invalid type: null, expected i32"},
      {R"({"ScriptFinished":{"script_id":"X1","status":"done","exit_code":0}})",
       R"(ok {"ScriptFinished":{"script_id":"X1","status":"done","exit_code":0,"failed_item_index":null}})"},
      {R"({"ScriptFinished":{"script_id":"X1","status":"failed","exit_code":2,"failed_item_index":null}})",
       R"(ok {"ScriptFinished":{"script_id":"X1","status":"failed","exit_code":2,"failed_item_index":null}})"},
      {R"({"ScriptFinished":{"script_id":"X1","status":"Done","exit_code":0}})",
       "err unknown variant `Done`, expected `done` or `failed`"},
      // JobStateChanged: required states first, optional members written as null.
      {R"({"JobStateChanged":{"job_id":"J1"}})", "err missing field `old_state`"},
      {R"({"JobStateChanged":{"new_state":"Done","old_state":"Running","job_id":"J1"}})",
       R"(ok {"JobStateChanged":{"job_id":"J1","old_state":"Running","new_state":"Done","end_scope":null,"chain_id":null,"chain_index":null}})"},
      {R"({"JobStateChanged":{"job_id":"J1","old_state":"Running","new_state":"Done","chain_index":1.5}})",
       "err invalid type: floating point `1.5`, expected usize"},
      {R"({"JobCreated":{"job_id":"J1","pipeline":"p","open_hint":"fg"}})",
       R"(ok {"JobCreated":{"job_id":"J1","pipeline":"p","start_scope":null,"open_hint":"fg","chain_id":null,"chain_index":null,"chain_total":null}})"},
      {R"({"JobCreated":{"job_id":"J1","pipeline":"p"}})", "err missing field `open_hint`"},
      {R"({"ChainProgress":{}})", "err missing field `chain`"},
      {R"({"ScriptItemCreated":{"script_id":"X1","item":{"index":0,"source":"s","result":{"kind":"message","text":"t"}}}})",
       R"(ok {"ScriptItemCreated":{"script_id":"X1","item":{"index":0,"source":"s","result":{"kind":"message","text":"t"}}}})"},
  });
}

TEST(EventPayload, ArrayForm) {
  // Elements fill the members in declared order, and the length in a too-short error is the
  // position of the first member that could not be filled, not always the number of elements
  // given. For FgControlChanged, `["J1"]` fills `id`, `attachment_id` defaults at position 1, and
  // `control_available` is missing at position 2, hence length 2. Optional members get no such
  // filling: JobStateChanged with three elements stops at `end_scope`, although the object form
  // may omit it. Extra elements have a message of their own, which reports the full count.
  expect_rows<EventPayload>({
      {R"({"ShuttingDown":["x"]})", R"(ok {"ShuttingDown":{"reason":"x"}})"},
      {R"({"ShuttingDown":[]})",
       "err invalid length 0, expected struct variant EventPayload::ShuttingDown with 1 element"},
      {R"({"ShuttingDown":["x","y"]})", "err invalid length 2, expected 1 element in sequence"},
      {R"({"JobStateChanged":["J1","Running","Done"]})",
       "err invalid length 3, expected struct variant EventPayload::JobStateChanged with 6 "
       "elements"},
      {R"({"JobCreated":["J1","p",null,"fg",null,null]})",
       "err invalid length 6, expected struct variant EventPayload::JobCreated with 7 elements"},
      // The defaulted members before `data` are filled, then `data` is missing at position 2.
      {R"({"FgOutput":[]})",
       "err invalid length 2, expected struct variant EventPayload::FgOutput with 3 elements"},
      {R"({"FgOutput":["J1"]})",
       "err invalid length 2, expected struct variant EventPayload::FgOutput with 3 elements"},
      {R"({"FgOutput":["J1",3]})",
       "err invalid length 2, expected struct variant EventPayload::FgOutput with 3 elements"},
      {R"({"FgOutput":["J1",3,"aGk="]})",
       R"(ok {"FgOutput":{"id":"J1","attachment_id":3,"data":"aGk="}})"},
      {R"({"FgControlChanged":["J1"]})",
       "err invalid length 2, expected struct variant EventPayload::FgControlChanged with 3 "
       "elements"},
  });
}

TEST(EventPayload, OutputStream) {
  // Unlike an event, a plain value may come as a string or as a single-key map holding null or an
  // empty object, and each accepted form is written back as the bare string. Names match by exact
  // case, so `STDOUT` is unknown.
  expect_rows<OutputStream>({
      {R"("stderr")", R"(ok "stderr")"},
      {R"({"stderr":null})", R"(ok "stderr")"},
      {R"({"stdout":{}})", R"(ok "stdout")"},
      {R"("STDOUT")", "err unknown variant `STDOUT`, expected `stdout` or `stderr`"},
      {R"(null)", "err invalid type: null, expected string or map"},
  });
  // The same rules hold for the other enum. The capitalised `Failed` is refused here, though debug
  // text prints the declared names, such as Done, with a capital.
  expect_rows<ScriptFinishStatus>({
      {R"({"failed":{}})", R"(ok "failed")"},
      {R"("Failed")", "err unknown variant `Failed`, expected `done` or `failed`"},
  });
}

}  // namespace
}  // namespace kov::protocol::testing
