// Success replies: the union's outer forms, the control replies, the creation, foreground,
// listing and output replies, as exact texts.

#include "protocol/ok_payload.h"

#include <gtest/gtest.h>

#include "tests/protocol/golden.h"

namespace kov::protocol::testing {
namespace {

// Checks success replies by giving expect_rows pairs of JSON input and exact outcome, either `ok `
// with the reply as it is written back or `err ` with the error text. The rows move from the outer
// shape of the union to the members of its variants, so a failure in the first test points at
// variant selection and one in a later test at a variant's content. Longer records are kept as
// constants and put into row patterns through with(), which lets the same text serve as input and
// as expected output. The tests share nothing but these constants.
constexpr std::string_view kJob =
    R"({"id":"J1","status":"Running","pipeline":"p","exit_code":null,"start_scope":null,"end_scope":null,"open_hint":"stream","chain_id":null,"chain_index":null,"chain_total":null})";
// Like kJob, this text is already in the form the encoder writes, with members in output order and
// the null `limit` spelled out. That is what allows it on both sides of a row; reordering members
// or dropping a null here would break the expected side.
constexpr std::string_view kPage = R"({"total":1,"shown":1,"limit":null,"truncated":false})";

// Builds a row text by putting a record in place of the `@` in the pattern. For example,
// `{"JobInfo":@}` with kJob becomes a complete JobInfo reply. The pattern is copied first, so the
// caller's text stays as it was.
std::string with(std::string_view pattern, std::string_view value) {
  std::string text(pattern);
  // Only the first `@` is replaced. A pattern without one makes find return npos, and replace then
  // throws std::out_of_range, so a pattern must hold exactly one placeholder to give a usable row.
  text.replace(text.find('@'), 1, value);
  return text;
}

// A reply is an object with exactly one key, the variant name: an empty object and one with two
// keys fail with the same text. A bare string names a unit variant, which neither `Ack` nor the
// list variants are, and the error tells a struct variant from a newtype variant.
TEST(OkPayload, OuterForms) {
  // `Ack` has no members, yet it ignores an unknown one in object form and rejects an extra
  // element in array form. Variant names are case-sensitive. The unknown-variant error lists the
  // names in a fixed order, so adding, renaming or moving a variant means changing that row too.
  expect_rows<OkPayload>({
      {R"({"Ack":{}})", R"(ok {"Ack":{}})"},
      {R"({"Ack":{"note":1}})", R"(ok {"Ack":{}})"},
      {R"({"Ack":[]})", R"(ok {"Ack":{}})"},
      {R"({"Ack":[1]})", "err invalid length 1, expected 0 elements in sequence"},
      {R"("Ack")", "err invalid type: unit variant, expected struct variant"},
      {R"({"Ack":null})", "err invalid type: null, expected struct variant"},
      {R"("JobList")", "err invalid type: unit variant, expected newtype variant"},
      {R"("SessionList")", "err invalid type: unit variant, expected newtype variant"},
      {R"({"Ack":{},"Pong":{}})", "err invalid value: map, expected map with a single key"},
      {R"({})", "err invalid value: map, expected map with a single key"},
      {R"([])", "err invalid type: sequence, expected string or map"},
      {R"({"ack":{}})",
       "err unknown variant `ack`, expected one of `Ack`, `ScriptCreated`, `JobCreated`, "
       "`ChainCreated`, `CronAdded`, `ScopeCreated`, `JobInfo`, `JobList`, `JobListPage`, "
       "`CronList`, `CronListPage`, `ScopeInfo`, `ScopeList`, `ScopeListPage`, `SessionInfo`, "
       "`SessionList`, `ScriptInfo`, `Output`, `JobOutput`, `EvalText`, `TextOutput`, "
       "`CompletionList`, `HighlightResult`, `FgAttached`, `FgRoleChanged`, `Pong`, "
       "`RestartAccepted`"},
  });
}

// In `Pong`, `instance_id` and `generation_id` default to an empty string and `ready` to true. The
// default applies only to an absent member; an explicit null is a type error. When several
// required members are missing, the earliest in output order is reported, so `{"version":"v"}`
// names `protocol_version` and not `capabilities`.
TEST(OkPayload, ControlReplies) {
  // The length in an array error is the position of the first required element that is missing,
  // not the number of elements given. `["0.1.1"]` fills position 0, positions 1 to 3 take their
  // defaults, and `protocol_version` at position 4 is missing, hence length 4. With five elements
  // `capabilities` at position 5 is missing, hence 5.
  expect_rows<OkPayload>({
      {R"({"Pong":{"version":"0.1.1","protocol_version":2,"capabilities":["named-sessions"]}})",
       R"(ok {"Pong":{"version":"0.1.1","instance_id":"","generation_id":"","ready":true,"protocol_version":2,"capabilities":["named-sessions"]}})"},
      {R"({"Pong":{"version":"v","protocol_version":2,"capabilities":[],"ready":null}})",
       "err invalid type: null, expected a boolean"},
      {R"({"Pong":{"version":"v","protocol_version":2,"capabilities":[],"instance_id":null}})",
       "err invalid type: null, expected a string"},
      {R"({"Pong":{"version":"v","protocol_version":4294967296,"capabilities":[]}})",
       "err invalid value: integer `4294967296`, expected u32"},
      {R"({"Pong":{"version":"v","protocol_version":-1,"capabilities":[]}})",
       "err invalid value: integer `-1`, expected u32"},
      {R"({"Pong":{"version":"v","protocol_version":2,"capabilities":null}})",
       "err invalid type: null, expected a sequence"},
      {R"({"Pong":{"protocol_version":2}})", "err missing field `version`"},
      {R"({"Pong":{"version":"v"}})", "err missing field `protocol_version`"},
      {R"({"Pong":{"version":"v","protocol_version":2,"capabilities":[],"extra":{"a":1}}})",
       R"(ok {"Pong":{"version":"v","instance_id":"","generation_id":"","ready":true,"protocol_version":2,"capabilities":[]}})"},
      {R"({"Pong":["0.1.1"]})",
       "err invalid length 4, expected struct variant OkPayload::Pong with 6 elements"},
      {R"({"Pong":["0.1.1","d","g",true,2]})",
       "err invalid length 5, expected struct variant OkPayload::Pong with 6 elements"},
      {R"({"Pong":[]})",
       "err invalid length 0, expected struct variant OkPayload::Pong with 6 elements"},
      {R"({"RestartAccepted":{"restart_id":"r","target_generation":"g"}})",
       "err missing field `daemon_instance_id`"},
      {R"({"RestartAccepted":["r","d"]})",
       "err invalid length 2, expected struct variant OkPayload::RestartAccepted with 3 elements"},
  });
}

// Nullable members such as `start_scope` and `chain_index` may be absent or null and are written
// as null. `warnings` differs: when absent it becomes an empty list, but null is rejected.
// `attachment_id` in `FgRoleChanged` follows the same rule with 0 as its default.
TEST(OkPayload, CreationAndForegroundReplies) {
  // Array forms are stricter than objects about nullable members. `JobCreated` accepts six
  // elements because only `warnings` is left to its default, but five fail: `chain_total` may be
  // null there, not absent. `FgRoleChanged` with just `["J7"]` reports length 2, since
  // `attachment_id` at position 1 has a default and `role` at position 2 has none. The chain row
  // with one job id and `total_jobs` 0 is accepted, so these values are not compared with each
  // other.
  expect_rows<OkPayload>({
      {R"({"JobCreated":{"job_id":"J7","open_hint":"stream"}})",
       R"(ok {"JobCreated":{"job_id":"J7","start_scope":null,"open_hint":"stream","chain_id":null,"chain_index":null,"chain_total":null,"warnings":[]}})"},
      {R"({"JobCreated":{"job_id":"J7","open_hint":"stream","warnings":null}})",
       "err invalid type: null, expected a sequence"},
      {R"({"JobCreated":{"job_id":"J7","open_hint":"stream","chain_index":null}})",
       R"(ok {"JobCreated":{"job_id":"J7","start_scope":null,"open_hint":"stream","chain_id":null,"chain_index":null,"chain_total":null,"warnings":[]}})"},
      {R"({"JobCreated":{"job_id":"J7","open_hint":"stream","chain_index":-1}})",
       "err invalid value: integer `-1`, expected usize"},
      {R"({"JobCreated":{}})", "err missing field `job_id`"},
      {R"({"JobCreated":["J7",null,"fg",null,null,null]})",
       R"(ok {"JobCreated":{"job_id":"J7","start_scope":null,"open_hint":"fg","chain_id":null,"chain_index":null,"chain_total":null,"warnings":[]}})"},
      {R"({"JobCreated":["J7",null,"fg",null,null]})",
       "err invalid length 5, expected struct variant OkPayload::JobCreated with 7 elements"},
      {R"({"ScriptCreated":{"script_id":"X1","source":{"kind":"inline"},"items":[],"submit_error":null}})",
       R"(ok {"ScriptCreated":{"script_id":"X1","source":{"kind":"inline"},"items":[],"submit_error":null}})"},
      {R"({"ScriptCreated":{"script_id":"X1","source":{"kind":"inline"},"items":[]}})",
       R"(ok {"ScriptCreated":{"script_id":"X1","source":{"kind":"inline"},"items":[],"submit_error":null}})"},
      {R"({"ScriptCreated":["X1",{"kind":"inline"},[]]})",
       "err invalid length 3, expected struct variant OkPayload::ScriptCreated with 4 elements"},
      {R"({"ScriptCreated":{"script_id":"X1","items":[]}})", "err missing field `source`"},
      {R"({"ChainCreated":{"chain_id":"C1","job_ids":[]}})", "err missing field `chain`"},
      {R"({"ChainCreated":{"chain_id":"C1","job_ids":["J1"],"chain":{"id":"C1","pipeline":"p","total_jobs":0,"jobs":[]}}})",
       R"(ok {"ChainCreated":{"chain_id":"C1","job_ids":["J1"],"chain":{"id":"C1","pipeline":"p","total_jobs":0,"jobs":[]},"warnings":[]}})"},
      {R"({"ChainCreated":{"chain_id":"C1","job_ids":[],"chain":{"id":"C1","pipeline":"p","total_jobs":0,"jobs":[]},"warnings":null}})",
       "err invalid type: null, expected a sequence"},
      {R"({"CronAdded":{"cron_id":"R1","note":"x"}})", R"(ok {"CronAdded":{"cron_id":"R1"}})"},
      {R"({"CronAdded":["R1","x"]})", "err invalid length 2, expected 1 element in sequence"},
      {R"({"ScopeCreated":{}})", "err missing field `hash`"},
      {R"({"ScopeCreated":{"hash":"h"}})", "err missing field `summary`"},
      {R"({"FgAttached":{"id":"J7"}})",
       R"(ok {"FgAttached":{"id":"J7","attachment_id":0,"role":"controller","control_available":false,"snapshot":"","snapshot_truncated":false}})"},
      {R"({"FgAttached":null})",
       "err invalid type: null, expected struct ForegroundAttachmentInfo"},
      {R"({"FgRoleChanged":{"id":"J7","role":"observer","control_available":true}})",
       R"(ok {"FgRoleChanged":{"id":"J7","attachment_id":0,"role":"observer","control_available":true}})"},
      {R"({"FgRoleChanged":{"id":"J7","attachment_id":null,"role":"observer","control_available":true}})",
       "err invalid type: null, expected u64"},
      {R"({"FgRoleChanged":{"id":"J7","role":"Controller","control_available":true}})",
       "err unknown variant `Controller`, expected `controller` or `observer`"},
      {R"({"FgRoleChanged":{"id":"J7","control_available":true}})", "err missing field `role`"},
      {R"({"FgRoleChanged":["J7"]})",
       "err invalid length 2, expected struct variant OkPayload::FgRoleChanged with 4 elements"},
      {R"({"FgRoleChanged":["J7",1,"observer"]})",
       "err invalid length 3, expected struct variant OkPayload::FgRoleChanged with 4 elements"},
  });
}

// Plain lists hold the sequence directly under the variant name, while the page variants hold an
// object with the list and a `page` record, both required. If both are missing the list is
// reported first. An empty list is valid; null or an object in its place is not.
TEST(OkPayload, ListingReplies) {
  // One bad element fails the whole list: the first session is complete, but the second has only
  // an `id`, and no part of the list is returned. In `[[]]` the inner array is the list of scopes,
  // so `page` at position 1 is what is missing.
  expect_rows<OkPayload>({
      {R"({"JobList":[]})", R"(ok {"JobList":[]})"},
      {R"({"JobList":{}})", "err invalid type: map, expected a sequence"},
      {R"({"JobList":null})", "err invalid type: null, expected a sequence"},
      {R"({"CronList":[]})", R"(ok {"CronList":[]})"},
      {with(R"({"JobInfo":@})", kJob), with(R"(ok {"JobInfo":@})", kJob)},
      {R"({"SessionList":[{"id":"S1","name":"a","scope_state":"ready_durable","connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":1,"updated_at_ms":2},{"id":"S2"}]})",
       "err missing field `name`"},
      {R"({"JobListPage":{"jobs":[]}})", "err missing field `page`"},
      {with(R"({"JobListPage":{"page":@}})", kPage), "err missing field `jobs`"},
      {R"({"JobListPage":{}})", "err missing field `jobs`"},
      {with(R"({"JobListPage":{"jobs":null,"page":@}})", kPage),
       "err invalid type: null, expected a sequence"},
      {with(R"({"CronListPage":{"crons":[],"page":@}})", kPage),
       with(R"(ok {"CronListPage":{"crons":[],"page":@}})", kPage)},
      {R"({"ScopeListPage":[[]]})",
       "err invalid length 1, expected struct variant OkPayload::ScopeListPage with 2 elements"},
  });
}

// `encoding` is written even when the input leaves it out, as `utf8`, while `base64` is written
// only when it has a value. So a null `base64` disappears and a null `encoding` is an error. All
// three flags in `JobOutput` are required, including `stderr_pty_merged`, which accepts neither
// absence nor null.
TEST(OkPayload, OutputReplies) {
  // The `base64` member is kept as plain text here: `!!` comes back unchanged, even beside
  // encoding `utf8`. In array form `Output` needs its first three elements, as the last two may be
  // absent; two elements are too few and six too many. `EvalText` skips an unknown member but
  // rejects a repeated known one, and a bare string cannot stand for its object.
  expect_rows<OkPayload>({
      {R"({"Output":{"id":"J3","data":"hi\n","truncated":false}})",
       R"(ok {"Output":{"id":"J3","data":"hi\n","truncated":false,"encoding":"utf8"}})"},
      {R"({"Output":{"id":"J3","data":"hi\n","truncated":false,"base64":null}})",
       R"(ok {"Output":{"id":"J3","data":"hi\n","truncated":false,"encoding":"utf8"}})"},
      {R"({"Output":{"id":"J3","data":"","truncated":false,"encoding":null}})",
       "err invalid type: null, expected string or map"},
      {R"({"Output":{"id":"J3","data":"","truncated":false,"encoding":"UTF8"}})",
       "err unknown variant `UTF8`, expected `utf8` or `base64`"},
      {R"({"Output":{"id":"J3","data":"","truncated":false,"base64":5}})",
       "err invalid type: integer `5`, expected a string"},
      {R"({"Output":{"id":"J3","data":"","truncated":false,"base64":"!!"}})",
       R"(ok {"Output":{"id":"J3","data":"","truncated":false,"encoding":"utf8","base64":"!!"}})"},
      {R"({"Output":["J3","d",true]})",
       R"(ok {"Output":{"id":"J3","data":"d","truncated":true,"encoding":"utf8"}})"},
      {R"({"Output":["J3","d",true,"base64"]})",
       R"(ok {"Output":{"id":"J3","data":"d","truncated":true,"encoding":"base64"}})"},
      {R"({"Output":["J3","d"]})",
       "err invalid length 2, expected struct variant OkPayload::Output with 5 elements"},
      {R"({"Output":["J3","d",true,"utf8",null,1]})",
       "err invalid length 6, expected 5 elements in sequence"},
      {R"({"Output":{"id":"J3"}})", "err missing field `data`"},
      {R"({"TextOutput":{"truncated":true}})", "err missing field `text`"},
      {R"({"TextOutput":["t",false]})",
       R"(ok {"TextOutput":{"text":"t","truncated":false,"encoding":"utf8"}})"},
      {R"({"TextOutput":["t"]})",
       "err invalid length 1, expected struct variant OkPayload::TextOutput with 4 elements"},
      {R"({"JobOutput":{"id":"J3","stdout":{"data":"","truncated":false},"stderr":{"data":"","truncated":false}}})",
       "err missing field `stderr_pty_merged`"},
      {R"({"JobOutput":{"id":"J3","stdout":{"data":"","truncated":false},"stderr":{"data":"","truncated":false},"stderr_pty_merged":null}})",
       "err invalid type: null, expected a boolean"},
      {R"({"JobOutput":{"id":"J3","stdout":{"data":"","truncated":false},"stderr":{"data":"","truncated":false},"stderr_pty_merged":false}})",
       R"(ok {"JobOutput":{"id":"J3","stdout":{"data":"","truncated":false,"encoding":"utf8"},"stderr":{"data":"","truncated":false,"encoding":"utf8"},"stderr_pty_merged":false}})"},
      {R"({"EvalText":{"text":"ok","note":1}})", R"(ok {"EvalText":{"text":"ok"}})"},
      {R"({"EvalText":{"text":"a","text":"b"}})", "err duplicate field `text`"},
      {R"({"EvalText":["ok"]})", R"(ok {"EvalText":{"text":"ok"}})"},
      {R"({"EvalText":"ok"})", R"(err invalid type: string "ok", expected struct variant)"},
      {R"({"CompletionList":{"items":[]}})", R"(ok {"CompletionList":{"items":[]}})"},
      {R"({"HighlightResult":{"spans":[]}})", R"(ok {"HighlightResult":{"spans":[]}})"},
      {R"({"CompletionList":{}})", "err missing field `items`"},
      {R"({"CompletionList":{"items":{}}})", "err invalid type: map, expected a sequence"},
      {R"({"HighlightResult":{}})", "err missing field `spans`"},
  });
}

}  // namespace
}  // namespace kov::protocol::testing
