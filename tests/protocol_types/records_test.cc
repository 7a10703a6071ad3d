// Records and value enums carried by replies and events: members left out when absent,
// defaults, required members, array forms, the kind-tagged unions with their integer tags, and
// the value enums, as exact texts.

#include <gtest/gtest.h>

#include "protocol/chain_info.h"
#include "protocol/completion_item.h"
#include "protocol/cron_info.h"
#include "protocol/foreground_attachment_info.h"
#include "protocol/highlight_span.h"
#include "protocol/job_info.h"
#include "protocol/page_info.h"
#include "protocol/scope_info.h"
#include "protocol/script_records.h"
#include "protocol/session_info.h"
#include "protocol/stream_text.h"
#include "tests/protocol/golden.h"

namespace kov::protocol::testing {
namespace {

// Checks the records and enums that replies carry, each on its own and without the reply around
// it. Every test gives expect_rows a type and pairs of input and exact outcome: `ok ` with the
// record as it is written back, or `err ` with the error text. Because the output is compared as
// text, the rows fix member order, which nulls are written and which defaults are filled in, as
// well as what is accepted. The array rows also fix the position of members, so inserting or
// moving a member changes both kinds of expectation. The tests share no state and can run in any
// order.
TEST(JobRecords, JobInfo) {
  // `session_id` and `pending_reason` are left out of the output when null, while the other
  // nullable members are written as null. `["J1"]` reports length 2 because `session_id` at
  // position 1 may be absent and `status` at position 2 may not. A repeated member is an error
  // even if its first value was null, so presence is tracked apart from the value. `exit_code` is
  // an i32: -1 passes and 2147483648 (2^31) is one too large.
  expect_rows<JobInfo>({
      {R"({"id":"J1","status":"Running","pipeline":"sleep 5","open_hint":"stream"})",
       R"(ok {"id":"J1","status":"Running","pipeline":"sleep 5","exit_code":null,"start_scope":null,"end_scope":null,"open_hint":"stream","chain_id":null,"chain_index":null,"chain_total":null})"},
      {R"({"pending_reason":"lock","session_id":"S1","id":"J1","status":"Pending","pipeline":"p","open_hint":"fg"})",
       R"(ok {"id":"J1","session_id":"S1","status":"Pending","pipeline":"p","exit_code":null,"start_scope":null,"end_scope":null,"open_hint":"fg","chain_id":null,"chain_index":null,"chain_total":null,"pending_reason":"lock"})"},
      {R"({"id":"J1","session_id":null,"pending_reason":null,"status":"Done","pipeline":"p","open_hint":"fg"})",
       R"(ok {"id":"J1","status":"Done","pipeline":"p","exit_code":null,"start_scope":null,"end_scope":null,"open_hint":"fg","chain_id":null,"chain_index":null,"chain_total":null})"},
      {R"({"id":"J1","open_hint":"fg"})", "err missing field `status`"},
      {R"({"id":"J1","status":"Done","pipeline":"p"})", "err missing field `open_hint`"},
      {R"({"id":"J1","status":"Done","pipeline":"p","open_hint":null})",
       "err invalid type: null, expected string or map"},
      {R"({"id":"J1","status":"Done","pipeline":"p","open_hint":"Fg"})",
       "err unknown variant `Fg`, expected `stream` or `fg`"},
      {R"({"id":"J1","status":"Done","pipeline":"p","open_hint":"fg","chain_index":-1})",
       "err invalid value: integer `-1`, expected usize"},
      {R"({"id":"J1","status":"Done","pipeline":"p","open_hint":"fg","exit_code":2147483648})",
       "err invalid value: integer `2147483648`, expected i32"},
      {R"({"id":"J1","status":"Failed","pipeline":"p","open_hint":"fg","exit_code":-1,"job_id":"x"})",
       R"(ok {"id":"J1","status":"Failed","pipeline":"p","exit_code":-1,"start_scope":null,"end_scope":null,"open_hint":"fg","chain_id":null,"chain_index":null,"chain_total":null})"},
      {R"({"id":"J1","id":"J2"})", "err duplicate field `id`"},
      {R"({"id":"J1","session_id":null,"session_id":"S1"})", "err duplicate field `session_id`"},
      // Array form: it may end before `pending_reason`, not earlier.
      {R"(["J1",null,"Killed","p",null,null,null,"stream",null,null,null])",
       R"(ok {"id":"J1","status":"Killed","pipeline":"p","exit_code":null,"start_scope":null,"end_scope":null,"open_hint":"stream","chain_id":null,"chain_index":null,"chain_total":null})"},
      {R"(["J1"])", "err invalid length 2, expected struct JobInfo with 12 elements"},
      {R"(["J1",null,"Killed","p",null,null,null,"stream",null,null])",
       "err invalid length 10, expected struct JobInfo with 12 elements"},
      {R"(["J1",null,"Killed","p",null,null,null,"stream",null,null,null,null,1])",
       "err invalid length 13, expected 12 elements in sequence"},
      {R"("J1")", R"(err invalid type: string "J1", expected struct JobInfo)"},
  });
}

// A status without content can be read as a bare string or as a single-key object holding null or
// an empty object, and it is written back as the bare string. Other content, such as 1, is
// refused.
TEST(JobRecords, JobStatus) {
  // `Cancelled` is the one status that carries a value, so the bare string is not enough for it.
  // Its reason is an enum with the same input forms, which is why `{"Cancelled":{"User":{}}}` is
  // reduced to `{"Cancelled":"User"}`. Names at both levels are case-sensitive.
  expect_rows<JobStatus>({
      {R"("Running")", R"(ok "Running")"},
      {R"({"Running":null})", R"(ok "Running")"},
      {R"({"Pending":{}})", R"(ok "Pending")"},
      {R"({"Cancelled":"User"})", R"(ok {"Cancelled":"User"})"},
      {R"({"Cancelled":{"User":{}}})", R"(ok {"Cancelled":"User"})"},
      {R"({"Cancelled":{"Timeout":null}})", R"(ok {"Cancelled":"Timeout"})"},
      {R"("Cancelled")", "err invalid type: unit variant, expected newtype variant"},
      {R"({"Cancelled":"user"})",
       "err unknown variant `user`, expected one of `User`, `ChainAborted`, `Timeout`"},
      {R"("running")",
       "err unknown variant `running`, expected one of `Pending`, `Running`, `Done`, `Failed`, "
       "`Killed`, `Cancelled`"},
      {R"({"Done":1})", "err invalid type: integer `1`, expected unit"},
      {R"({"Done":null,"Failed":null})", "err invalid value: map, expected map with a single key"},
      {R"(5)", "err invalid type: integer `5`, expected string or map"},
  });
}

// `total_jobs` is taken as given: 2 with an empty `jobs` list is accepted and written back, so
// code that reads the record cannot take it for the length of the list.
TEST(JobRecords, ChainInfo) {
  // An entry in `jobs` names its job by `job_id`. The `id` in the sample entry is an unknown
  // member and is dropped, which leaves `job_id` null. `open_hint` may be absent or null here,
  // unlike in JobInfo, where it is required.
  expect_rows<ChainInfo>({
      {R"({"id":"C1","pipeline":"a && b","total_jobs":2,"jobs":[]})",
       R"(ok {"id":"C1","pipeline":"a && b","total_jobs":2,"jobs":[]})"},
      {R"({"id":"C1","pipeline":"p","jobs":[]})", "err missing field `total_jobs`"},
      {R"({"id":"C1","pipeline":"p","total_jobs":1,"jobs":{}})",
       "err invalid type: map, expected a sequence"},
      {R"({"id":"C1","pipeline":"p","total_jobs":1,"jobs":[{"index":0,"pipeline":"a","status":"Done","id":"x"}]})",
       R"(ok {"id":"C1","pipeline":"p","total_jobs":1,"jobs":[{"index":0,"pipeline":"a","status":"Done","job_id":null,"start_scope":null,"end_scope":null,"open_hint":null}]})"},
      {R"({"id":"C1","pipeline":"p","total_jobs":1,"jobs":[{"index":0,"pipeline":"a","status":"Done","open_hint":null}]})",
       R"(ok {"id":"C1","pipeline":"p","total_jobs":1,"jobs":[{"index":0,"pipeline":"a","status":"Done","job_id":null,"start_scope":null,"end_scope":null,"open_hint":null}]})"},
      {R"(["C1","p",1])", "err invalid length 3, expected struct ChainInfo with 4 elements"},
      {R"(null)", "err invalid type: null, expected struct ChainInfo"},
  });
  // In an object `open_hint` can be left out, but the array form needs all seven elements, with
  // null as the way to say there is no value. Six elements therefore fail with length 6, the
  // position of `open_hint`.
  expect_rows<ChainJobInfo>({
      {R"([0,"a","Done",null,null,null])",
       "err invalid length 6, expected struct ChainJobInfo with 7 elements"},
      {R"([0,"a","Done",null,null,null,"fg"])",
       R"(ok {"index":0,"pipeline":"a","status":"Done","job_id":null,"start_scope":null,"end_scope":null,"open_hint":"fg"})"},
      {R"({"index":0,"pipeline":"a"})", "err missing field `status`"},
  });
}

// These three records treat an absent value differently: CronInfo leaves a null `session_id` out
// of its output, while ScopeInfo writes `parent` and PageInfo writes `limit` as null.
TEST(ListingRecords, CronScopeAndPage) {
  // `["c1"]` reports length 2: `session_id` at position 1 may be absent, so `schedule` at position
  // 2 is the first one missing. In the full array a null must still hold the place of
  // `session_id`, or the later elements would move into the wrong members. Status names are lower
  // case, unlike those of JobStatus.
  expect_rows<CronInfo>({
      {R"({"id":"c1","schedule":"daily","command":"echo hi","status":"scheduled"})",
       R"(ok {"id":"c1","schedule":"daily","command":"echo hi","status":"scheduled"})"},
      {R"({"id":"c1","session_id":null,"schedule":"daily","command":"echo hi","status":"scheduled"})",
       R"(ok {"id":"c1","schedule":"daily","command":"echo hi","status":"scheduled"})"},
      {R"({"id":"c1","session_id":"S1","schedule":"d","command":"c","status":"failed","x":[1]})",
       R"(ok {"id":"c1","session_id":"S1","schedule":"d","command":"c","status":"failed"})"},
      {R"({"id":"c1","command":"c"})", "err missing field `schedule`"},
      {R"({"id":"c1","schedule":"d","command":"c","status":"Scheduled"})",
       "err unknown variant `Scheduled`, expected one of `scheduled`, `paused`, `completed`, "
       "`expired`, `failed`"},
      {R"({"id":"c1","schedule":"d","command":"c","status":null})",
       "err invalid type: null, expected string or map"},
      {R"(["c1"])", "err invalid length 2, expected struct CronInfo with 5 elements"},
      {R"(["c1",null,"d","c","paused"])",
       R"(ok {"id":"c1","schedule":"d","command":"c","status":"paused"})"},
  });
  // `parent` may be left out of the object, yet the array needs its place filled. The two number
  // errors differ: -1 is an integer outside the range of usize and gives an invalid value, while
  // 1.5 is not an integer and gives an invalid type.
  expect_rows<ScopeInfo>({
      {R"({"hash":"h","cwd":"/","env_count":3})",
       R"(ok {"hash":"h","parent":null,"cwd":"/","env_count":3})"},
      {R"(["h",null,"/",3])", R"(ok {"hash":"h","parent":null,"cwd":"/","env_count":3})"},
      {R"(["h",null,"/"])", "err invalid length 3, expected struct ScopeInfo with 4 elements"},
      {R"({"hash":"h","cwd":"/","env_count":-1})",
       "err invalid value: integer `-1`, expected usize"},
      {R"({"hash":"h","cwd":"/","env_count":1.5})",
       "err invalid type: floating point `1.5`, expected usize"},
      {R"({"hash":"h","env_count":1})", "err missing field `cwd`"},
  });
  // `limit` is the only member that may be absent, and only in object form. Numbers are not
  // converted to booleans, so 1 for `truncated` is a type error. In `[3,2,null]` the null fills
  // `limit`, and `truncated` at position 3 is missing.
  expect_rows<PageInfo>({
      {R"({"total":3,"shown":2,"truncated":true})",
       R"(ok {"total":3,"shown":2,"limit":null,"truncated":true})"},
      {R"([3,2,null])", "err invalid length 3, expected struct PageInfo with 4 elements"},
      {R"({"total":-1,"shown":2,"truncated":true})",
       "err invalid value: integer `-1`, expected usize"},
      {R"({"total":1,"shown":1,"truncated":1})",
       "err invalid type: integer `1`, expected a boolean"},
      {R"({"total":1,"truncated":false})", "err missing field `shown`"},
  });
}

// The variant is chosen by `kind`, which sits beside the other members and may come after them.
// Members that the chosen variant lacks are ignored, so `inline` drops a `path`. Unlike JobStatus,
// this union does not accept a bare string.
TEST(ScriptRecords, ScriptSource) {
  // The tag may also be an integer index: 0 is `inline` and 1 is `file`, and the output has the
  // name in either case. 2 is out of range and gives an invalid value, but -1 and 1.0 are refused
  // as types. In array form the tag is the first element and is not counted, so
  // `["inline","a.kov"]` has length 1 where 0 is expected. Reordering the variants would change
  // the meaning of the integer tags.
  expect_rows<ScriptSource>({
      {R"({"path":"a.kov","kind":"file"})", R"(ok {"kind":"file","path":"a.kov"})"},
      {R"({"kind":"inline","path":"a.kov"})", R"(ok {"kind":"inline"})"},
      {R"({"kind":"inline","x":[1,2]})", R"(ok {"kind":"inline"})"},
      {R"(["inline"])", R"(ok {"kind":"inline"})"},
      {R"(["inline","a.kov"])", "err invalid length 1, expected 0 elements in sequence"},
      {R"(["file","a.kov"])", R"(ok {"kind":"file","path":"a.kov"})"},
      {R"(["file"])",
       "err invalid length 0, expected struct variant ScriptSource::File with 1 element"},
      {R"([])", "err missing field `kind`"},
      {R"({"path":"a.kov"})", "err missing field `kind`"},
      {R"({"kind":"file"})", "err missing field `path`"},
      {R"({"kind":"file","path":null})", "err invalid type: null, expected a string"},
      {R"({"kind":"File"})", "err unknown variant `File`, expected `inline` or `file`"},
      {R"({"kind":1,"path":"a.kov"})", R"(ok {"kind":"file","path":"a.kov"})"},
      {R"([0])", R"(ok {"kind":"inline"})"},
      {R"({"kind":2})", "err invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind":null})", "err invalid type: null, expected variant identifier"},
      {R"({"kind":-1})", "err invalid type: integer `-1`, expected variant identifier"},
      {R"({"kind":1.0})", "err invalid type: floating point `1.0`, expected variant identifier"},
      {R"("inline")",
       R"(err invalid type: string "inline", expected internally tagged enum ScriptSource)"},
      {R"(null)", "err invalid type: null, expected internally tagged enum ScriptSource"},
  });
}

// Each kind has its own set of members. A member of another kind counts as unknown and is dropped,
// as with `job_id` in a `cron` item. Missing members are reported in output order, so a `job` item
// with nothing else names `job_id` before `open_hint`.
TEST(ScriptRecords, ScriptItemResult) {
  // A tag is checked as soon as it is read: with `nope` followed by `job`, the unknown name is
  // reported and not the repeated `kind`. Integer tags follow the order of the names in the error
  // text, from 0 for `job` to 3 for `message`, so 4 is the first one refused. `["job","J1","s1"]`
  // has length 2 because the tag is not counted, and the missing element is `open_hint`. A null
  // `job_ids` is reported ahead of the missing `chain`, as bad values stop decoding before
  // absences are looked for.
  expect_rows<ScriptItemResult>({
      {R"({"kind":"job","job_id":"J1","open_hint":"stream"})",
       R"(ok {"kind":"job","job_id":"J1","start_scope":null,"open_hint":"stream"})"},
      {R"({"job_id":"J1","open_hint":"fg","kind":"job"})",
       R"(ok {"kind":"job","job_id":"J1","start_scope":null,"open_hint":"fg"})"},
      {R"({"kind":"job","open_hint":"fg"})", "err missing field `job_id`"},
      {R"({"kind":"job"})", "err missing field `job_id`"},
      {R"({"kind":"job","job_id":"J1"})", "err missing field `open_hint`"},
      {R"({"kind":"job","kind":"job","job_id":"J1","open_hint":"fg"})",
       "err duplicate field `kind`"},
      {R"({"kind":"nope","kind":"job"})",
       "err unknown variant `nope`, expected one of `job`, `chain`, `cron`, `message`"},
      // The tag is settled before the members are decoded.
      {R"({"job_id":5,"kind":"nope"})",
       "err unknown variant `nope`, expected one of `job`, `chain`, `cron`, `message`"},
      {R"({"kind":"JOB"})",
       "err unknown variant `JOB`, expected one of `job`, `chain`, `cron`, `message`"},
      {R"({"kind":0,"job_id":"J1","open_hint":"fg"})",
       R"(ok {"kind":"job","job_id":"J1","start_scope":null,"open_hint":"fg"})"},
      {R"({"kind":4})", "err invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"kind":true})", "err invalid type: boolean `true`, expected variant identifier"},
      {R"({"kind":"cron","cron_id":"C1","job_id":"J9"})", R"(ok {"kind":"cron","cron_id":"C1"})"},
      {R"({"kind":"message","text":"hi"})", R"(ok {"kind":"message","text":"hi"})"},
      {R"({"kind":"chain","chain_id":"C1","job_ids":[],"chain":{"id":"C1","pipeline":"p","total_jobs":0,"jobs":[]}})",
       R"(ok {"kind":"chain","chain_id":"C1","job_ids":[],"chain":{"id":"C1","pipeline":"p","total_jobs":0,"jobs":[]}})"},
      {R"({"kind":"chain","chain_id":"C1","job_ids":[]})", "err missing field `chain`"},
      {R"({"kind":"chain","chain_id":"C1","job_ids":null})",
       "err invalid type: null, expected a sequence"},
      {R"(["job","J1",null,"fg"])",
       R"(ok {"kind":"job","job_id":"J1","start_scope":null,"open_hint":"fg"})"},
      {R"(["job","J1","s1"])",
       "err invalid length 2, expected struct variant ScriptItemResult::Job with 3 elements"},
      {R"(["cron","C1","x"])", "err invalid length 2, expected 1 element in sequence"},
      {R"(["message"])",
       "err invalid length 0, expected struct variant ScriptItemResult::Message with 1 element"},
      {R"("job")",
       R"(err invalid type: string "job", expected internally tagged enum ScriptItemResult)"},
  });
}

// These rows cover a script's state and the two records nested in it. The nested records are also
// tested alone below, so that an error in their own members can be told from one in ScriptInfo.
TEST(ScriptRecords, ScriptInfoAndItems) {
  // A status may be an object holding null or an empty object, but not an empty array, although a
  // struct variant such as `Ack` does accept one. `exit_code` may be negative; `failed_item_index`
  // is a usize and may not. The array form needs all six elements, with null for absent values,
  // and its last one can itself be an array: `[1,"s","c","m"]` becomes `index`, `source`, `code`
  // and `message`.
  expect_rows<ScriptInfo>({
      {R"({"script_id":"X1","status":"running","items":[]})",
       R"(ok {"script_id":"X1","status":"running","items":[],"exit_code":null,"failed_item_index":null,"submit_error":null})"},
      {R"({"script_id":"X1","status":"Running","items":[]})",
       "err unknown variant `Running`, expected one of `running`, `done`, `failed`"},
      {R"({"script_id":"X1","status":{"done":null},"items":[],"exit_code":-1})",
       R"(ok {"script_id":"X1","status":"done","items":[],"exit_code":-1,"failed_item_index":null,"submit_error":null})"},
      {R"({"script_id":"X1","status":{"done":{}},"items":[],"submit_error":null})",
       R"(ok {"script_id":"X1","status":"done","items":[],"exit_code":null,"failed_item_index":null,"submit_error":null})"},
      {R"({"script_id":"X1","status":{"done":[]},"items":[]})",
       "err invalid type: sequence, expected unit"},
      {R"({"script_id":"X1","status":null,"items":[]})",
       "err invalid type: null, expected string or map"},
      {R"({"script_id":"X1","status":"done","items":[],"failed_item_index":-1})",
       "err invalid value: integer `-1`, expected usize"},
      {R"({"script_id":"X1","status":"done","items":null})",
       "err invalid type: null, expected a sequence"},
      {R"({"script_id":"X1","status":"done"})", "err missing field `items`"},
      {R"(["X1","done",[],null,null])",
       "err invalid length 5, expected struct ScriptInfo with 6 elements"},
      {R"(["X1","done",[],null,null,[1,"s","c","m"]])",
       R"(ok {"script_id":"X1","status":"done","items":[],"exit_code":null,"failed_item_index":null,"submit_error":{"index":1,"source":"s","code":"c","message":"m"}})"},
      {R"(["X1","done",[],null,null,null,7])",
       "err invalid length 7, expected 6 elements in sequence"},
      {R"(true)", "err invalid type: boolean `true`, expected struct ScriptInfo"},
  });
  // All four members are required. With both `index` and `source` missing, `index` is named
  // because it comes first in member order, whatever order the input has. The array of three stops
  // short of `message` at position 3.
  expect_rows<ScriptSubmitError>({
      {R"({"index":0,"source":"s","message":"m"})", "err missing field `code`"},
      {R"({"code":"c","message":"m"})", "err missing field `index`"},
      {R"([0,"s","c"])", "err invalid length 3, expected struct ScriptSubmitError with 4 elements"},
  });
  // The result is a tagged union inside the record, and its array form works there too:
  // `["message","m"]` is read as kind `message` with text `m` and is written back as an object.
  expect_rows<ScriptItemInfo>({
      {R"({"index":0,"source":"s"})", "err missing field `result`"},
      {R"([0,"s",["message","m"]])",
       R"(ok {"index":0,"source":"s","result":{"kind":"message","text":"m"}})"},
      {R"([0,"s"])", "err invalid length 2, expected struct ScriptItemInfo with 3 elements"},
      {R"("x")", R"(err invalid type: string "x", expected struct ScriptItemInfo)"},
  });
}

// Two nullable members are written differently: `scope_hash` appears as null, while
// `archived_at_ms` is left out. An `archived_at_ms` of 0 is a value and is kept, so absence must
// not be stored as 0.
TEST(SessionRecords, SessionInfo) {
  // Times are i64 values, so negative ones pass and 9223372036854775808 (2^63) is one too large.
  // They are not compared: an update time of 0 with a creation time of 1 is accepted. Several
  // error rows leave out required members on purpose, since a bad value is reported before any
  // missing member. Nine array elements are enough because only `archived_at_ms` is absent; with
  // eight, `updated_at_ms` at position 8 is missing.
  expect_rows<SessionInfo>({
      {R"({"id":"s1","name":"work","scope_state":"ready_durable","connected_clients":2,"restart_safe":true,"current":false,"created_at_ms":100,"updated_at_ms":200})",
       R"(ok {"id":"s1","name":"work","scope_state":"ready_durable","scope_hash":null,"connected_clients":2,"restart_safe":true,"current":false,"created_at_ms":100,"updated_at_ms":200})"},
      {R"({"id":"s1","name":"w","scope_state":"ready_durable","scope_hash":null,"connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":-1,"updated_at_ms":0,"archived_at_ms":null})",
       R"(ok {"id":"s1","name":"w","scope_state":"ready_durable","scope_hash":null,"connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":-1,"updated_at_ms":0})"},
      {R"({"id":"s1","name":"w","scope_state":"ready_durable","connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":1,"updated_at_ms":0,"archived_at_ms":0})",
       R"(ok {"id":"s1","name":"w","scope_state":"ready_durable","scope_hash":null,"connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":1,"updated_at_ms":0,"archived_at_ms":0})"},
      {R"({"id":"s1","name":"w","scope_state":"ready_durable","connected_clients":0,"restart_safe":true,"current":false})",
       "err missing field `created_at_ms`"},
      {R"({"id":"s1","name":"w","scope_state":"NeedsRefresh"})",
       "err unknown variant `NeedsRefresh`, expected one of `ready_durable`, `ready_volatile`, "
       "`needs_refresh`"},
      {R"({"id":"s1","name":"w","scope_state":{"needs_refresh":null},"connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":1,"updated_at_ms":0,"x":{"y":[]}})",
       R"(ok {"id":"s1","name":"w","scope_state":"needs_refresh","scope_hash":null,"connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":1,"updated_at_ms":0})"},
      {R"({"id":"s1","restart_safe":1})", "err invalid type: integer `1`, expected a boolean"},
      {R"({"id":"s1","current":"true"})", R"(err invalid type: string "true", expected a boolean)"},
      {R"({"id":"s1","connected_clients":-1})", "err invalid value: integer `-1`, expected usize"},
      {R"({"id":"s1","created_at_ms":9223372036854775808})",
       "err invalid value: integer `9223372036854775808`, expected i64"},
      {R"(["s1","w","ready_volatile",null,0,false,true,-5,6])",
       R"(ok {"id":"s1","name":"w","scope_state":"ready_volatile","scope_hash":null,"connected_clients":0,"restart_safe":false,"current":true,"created_at_ms":-5,"updated_at_ms":6})"},
      {R"(["s1","w","ready_volatile",null,0,false,true,-5])",
       "err invalid length 8, expected struct SessionInfo with 10 elements"},
  });
}

// This record has the same text members as the `Output` reply, without the `id`, and the rows
// expect the same defaults and omissions. A change to one should be checked against the other.
TEST(OutputRecords, StreamText) {
  // An absent `encoding` becomes `utf8` and is written out, but a null one is an error; for
  // `base64` null and absence both mean that nothing is written. Encoding names are lower case, so
  // `UTF8` and `Base64` are refused. `["d",true]` is complete because the last two elements may be
  // absent, while `["d"]` lacks `truncated` at position 1.
  expect_rows<StreamText>({
      {R"({"data":"hi\n","truncated":false})",
       R"(ok {"data":"hi\n","truncated":false,"encoding":"utf8"})"},
      {R"({"data":"","truncated":false,"encoding":null})",
       "err invalid type: null, expected string or map"},
      {R"({"data":"","truncated":false,"base64":null})",
       R"(ok {"data":"","truncated":false,"encoding":"utf8"})"},
      {R"({"data":"","truncated":false,"encoding":"base64","base64":"AA=="})",
       R"(ok {"data":"","truncated":false,"encoding":"base64","base64":"AA=="})"},
      {R"({"data":"","truncated":false,"encoding":"UTF8"})",
       "err unknown variant `UTF8`, expected `utf8` or `base64`"},
      {R"({"data":"","truncated":false,"encoding":"Base64"})",
       "err unknown variant `Base64`, expected `utf8` or `base64`"},
      {R"({"truncated":false})", "err missing field `data`"},
      {R"({"data":""})", "err missing field `truncated`"},
      {R"(["d",true])", R"(ok {"data":"d","truncated":true,"encoding":"utf8"})"},
      {R"(["d",true,"base64"])", R"(ok {"data":"d","truncated":true,"encoding":"base64"})"},
      {R"(["d"])", "err invalid length 1, expected struct StreamText with 4 elements"},
      {R"(5)", "err invalid type: integer `5`, expected struct StreamText"},
  });
}

// Only `id` is required. The other members have defaults that appear in the output, so an input
// with nothing but an `id` comes back with six members. A default stands in for an absent member
// and not for null.
TEST(OutputRecords, ForegroundAttachmentInfo) {
  // The snapshot is checked as base64 while it is read: in `a*==` the character `*` has code 42
  // and stands at offset 1, which gives the numbers in the error. `attachment_id` covers the whole
  // u64 range, so 18446744073709551615 (2^64 - 1) must come back without losing digits. The array
  // form may stop after any element from `id` on that leaves only defaults, as `["J7",2]` does.
  expect_rows<ForegroundAttachmentInfo>({
      {R"({"id":"J7"})",
       R"(ok {"id":"J7","attachment_id":0,"role":"controller","control_available":false,"snapshot":"","snapshot_truncated":false})"},
      {R"({"id":"J7","attachment_id":3,"role":"observer","control_available":true,"snapshot":"aGk=","snapshot_truncated":false,"x":1})",
       R"(ok {"id":"J7","attachment_id":3,"role":"observer","control_available":true,"snapshot":"aGk=","snapshot_truncated":false})"},
      {R"({"id":"J7","attachment_id":null})", "err invalid type: null, expected u64"},
      {R"({"id":"J7","role":null})", "err invalid type: null, expected string or map"},
      {R"({"id":"J7","snapshot":null})", "err invalid type: null, expected a string"},
      {R"({"id":"J7","snapshot":"a*=="})", "err Invalid symbol 42, offset 1."},
      {R"({"id":"J7","attachment_id":18446744073709551615})",
       R"(ok {"id":"J7","attachment_id":18446744073709551615,"role":"controller","control_available":false,"snapshot":"","snapshot_truncated":false})"},
      {R"({"id":"J7","attachment_id":-1})", "err invalid value: integer `-1`, expected u64"},
      {R"({"role":"observer"})", "err missing field `id`"},
      {R"(["J7",2])",
       R"(ok {"id":"J7","attachment_id":2,"role":"controller","control_available":false,"snapshot":"","snapshot_truncated":false})"},
      {R"([])", "err invalid length 0, expected struct ForegroundAttachmentInfo with 6 elements"},
  });
}

// The two records have separate `kind` enums whose names overlap only in part. `Path` is valid for
// a completion and refused for a highlight, and `Word` is the reverse, so the lists cannot be
// exchanged.
TEST(CompletionRecords, CompletionItemAndHighlightSpan) {
  // `detail` may be left out of an object and is then written as null, but an array must hold null
  // in its place, so three elements fail. The last row repeats `detail` after a null and is still
  // a duplicate; that error comes before the missing `insert_text` is noticed.
  expect_rows<CompletionItem>({
      {R"({"label":"jobs","insert_text":"jobs","kind":"Command"})",
       R"(ok {"label":"jobs","insert_text":"jobs","kind":"Command","detail":null})"},
      {R"({"label":"jobs","insert_text":"jobs"})", "err missing field `kind`"},
      {R"({"kind":"Command"})", "err missing field `label`"},
      {R"(["a","b","Path"])",
       "err invalid length 3, expected struct CompletionItem with 4 elements"},
      {R"(["a","b","Path",null])",
       R"(ok {"label":"a","insert_text":"b","kind":"Path","detail":null})"},
      {R"({"label":"a","insert_text":"b","kind":"command"})",
       "err unknown variant `command`, expected one of `Command`, `Param`, `Id`, `Path`, "
       "`Operator`"},
      {R"({"label":"a","insert_text":"b","kind":"Word"})",
       "err unknown variant `Word`, expected one of `Command`, `Param`, `Id`, `Path`, `Operator`"},
      {R"({"label":"a","insert_text":"b","kind":"Operator","text":"x","detail":"d"})",
       R"(ok {"label":"a","insert_text":"b","kind":"Operator","detail":"d"})"},
      {R"({"label":"a","detail":null,"detail":"d"})", "err duplicate field `detail`"},
  });
  // A span's ends are not compared: start 5 with end 2 is accepted and written back, so code that
  // uses a span cannot rely on `start` being the smaller one. The extra `length` is dropped. Each
  // bound must be a non-negative integer, and `kind` may also come as a single-key object holding
  // null, which is written back as the bare name.
  expect_rows<HighlightSpan>({
      {R"({"start":5,"end":2,"kind":"Word","length":3})",
       R"(ok {"start":5,"end":2,"kind":"Word"})"},
      {R"({"start":0,"end":1,"kind":{"Number":null}})",
       R"(ok {"start":0,"end":1,"kind":"Number"})"},
      {R"({"start":-1,"end":1,"kind":"Word"})", "err invalid value: integer `-1`, expected usize"},
      {R"({"start":1.5,"end":1,"kind":"Word"})",
       "err invalid type: floating point `1.5`, expected usize"},
      {R"({"start":0,"end":1,"kind":"Path"})",
       "err unknown variant `Path`, expected one of `CommandPrefix`, `CommandName`, `ModeParam`, "
       "`Operator`, `IdRef`, `Word`, `String`, `Number`, `Error`"},
      {R"([0,1])", "err invalid length 2, expected struct HighlightSpan with 3 elements"},
  });
}

}  // namespace
}  // namespace kov::protocol::testing
