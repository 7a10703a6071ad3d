// Requests: the union's outer forms, the strict member rules, the array form, defaults and the
// member kinds, as exact texts.

#include "protocol/request_payload.h"

#include <gtest/gtest.h>

#include "tests/protocol/golden.h"

namespace kov::protocol::testing {
namespace {

// Tail of the unknown-variant error, compared character for character, so both the spelling and
// the order of the 36 names matter. The order is the same as that of the values in
// request_samples(). A new request variant has to be added here and in request_samples() at the
// same position, and the count of 36 in the EveryRequestVariant test has to go up with it.
constexpr std::string_view kAllRequests =
    "one of `Eval`, `RunScript`, `Handshake`, `CreateSession`, `ListSessions`, "
    "`ListArchivedSessions`, `ListAllSessions`, `ArchiveSession`, `RestoreSession`, "
    "`AttachSession`, `SessionInfo`, `Subscribe`, `Unsubscribe`, `FgAttach`, `FgWatch`, "
    "`FgClaimControl`, `FgReleaseControl`, `FgDetach`, `FgInput`, `FgResize`, `Complete`, "
    "`Highlight`, `ListJobs`, `ListCrons`, `ListScopes`, `ScriptInfo`, `ShowLog`, `JobOutput`, "
    "`KillJob`, `CancelExecution`, `RemoveCron`, `ShowEnv`, `ShowConfig`, `Ping`, `Restart`, "
    "`Shutdown`";

// Covers the layer around the members: a request is an object with exactly one key, the variant
// name, and the value under that key holds the members as an object or as an array. Variants
// without members follow the same rule, so `{"Ping":{}}` and `{"Ping":[]}` decode, while the bare
// string `"Ping"` and `{"Ping":null}` do not. Zero keys and two keys give the same error.
TEST(RequestPayload, OuterForms) {
  // Each row pairs an input text with its expected outcome. After `ok ` comes the decoded value
  // encoded again, so accepted rows also pin the output form: `{"Ping":[]}` comes back as
  // `{"Ping":{}}`. After `err ` comes the exact message, so rewording an error in the codec breaks
  // rows here.
  expect_rows<RequestPayload>({
      {R"({"Ping":{}})", R"(ok {"Ping":{}})"},
      {R"({"Ping":[]})", R"(ok {"Ping":{}})"},
      {R"("Ping")", "err invalid type: unit variant, expected struct variant"},
      {R"("ShowEnv")", "err invalid type: unit variant, expected struct variant"},
      {R"({"Ping":null})", "err invalid type: null, expected struct variant"},
      {R"({"ShowEnv":null})", "err invalid type: null, expected struct variant"},
      {R"({"Eval":"x"})", R"(err invalid type: string "x", expected struct variant)"},
      {R"({"Ping":{"x":1}})", "err unknown field `x`, there are no fields"},
      {R"({"Ping":[1]})", "err invalid length 1, expected 0 elements in sequence"},
      {R"({})", "err invalid value: map, expected map with a single key"},
      {R"({"Ping":{},"Restart":{}})", "err invalid value: map, expected map with a single key"},
      {R"(["Ping"])", "err invalid type: sequence, expected string or map"},
      {R"(42)", "err invalid type: integer `42`, expected string or map"},
      {R"(null)", "err invalid type: null, expected string or map"},
  });
}

// The variant name is looked up before the form of the request is judged. A known name as a bare
// string fails as a unit variant (see OuterForms), but the unknown `"ping"` is reported as an
// unknown variant. The lookup is case-sensitive, which is why `ping` does not find `Ping`.
TEST(RequestPayload, UnknownVariantListsAllNamesInWireOrder) {
  // The explicit std::string is required, since a string literal and a string_view cannot be
  // joined with `+`.
  const std::string expected = "err unknown variant `ping`, expected " + std::string(kAllRequests);
  EXPECT_EQ(decode_outcome<RequestPayload>(R"({"ping":{}})"), expected);
  EXPECT_EQ(decode_outcome<RequestPayload>(R"("ping")"), expected);
  // The body `[1,2]` plays no part in the message: the unknown name decides the outcome.
  EXPECT_EQ(decode_outcome<RequestPayload>(R"({"Nope":[1,2]})"),
            "err unknown variant `Nope`, expected " + std::string(kAllRequests));
}

// Shows how a member's kind decides what may be left out of the object form. A required member
// such as `cwd` must be present. A defaulted one such as `refresh` may be absent, but an explicit
// null is a type error. An optional one such as the SessionInfo selector may be absent or null,
// and both come back as null. A repeated member is an error even if its first value was null,
// whereas a repeated key inside the `env` map is accepted.
TEST(RequestPayload, ConnectionAndSessionRequests) {
  // The array form is stricter about omissions than the object form. Only a defaulted member at
  // the end may be dropped: `["s","/w",{}]` gives a Handshake with `refresh` false, and two
  // elements are too few. An optional member has to be written out, so `{"SessionInfo":{}}`
  // decodes but `{"SessionInfo":[]}` fails with length 0. Too few elements are reported with the
  // variant's name and full member count, too many with the shorter "elements in sequence" text.
  expect_rows<RequestPayload>({
      // Handshake: `refresh` defaults to false, but null is no default.
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{}}})",
       R"(ok {"Handshake":{"session_id":"s","cwd":"/w","env":{},"refresh":false}})"},
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{},"refresh":null}})",
       "err invalid type: null, expected a boolean"},
      {R"({"Handshake":{"session_id":"s"}})", "err missing field `cwd`"},
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{},"x":1}})",
       "err unknown field `x`, expected one of `session_id`, `cwd`, `env`, `refresh`"},
      // env: keys in byte order, a repeated key keeps the later value.
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{"b":"1","a":"2","ab":"3"}}})",
       R"(ok {"Handshake":{"session_id":"s","cwd":"/w","env":{"a":"2","ab":"3","b":"1"},"refresh":false}})"},
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{"k":"1","k":"2"}}})",
       R"(ok {"Handshake":{"session_id":"s","cwd":"/w","env":{"k":"2"},"refresh":false}})"},
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{"b":"1","B":"2","a":"3"}}})",
       R"(ok {"Handshake":{"session_id":"s","cwd":"/w","env":{"B":"2","a":"3","b":"1"},"refresh":false}})"},
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":{"A":1}}})",
       "err invalid type: integer `1`, expected a string"},
      {R"({"Handshake":{"session_id":"s","cwd":"/w","env":[]}})",
       "err invalid type: sequence, expected a map"},
      // Array form: `refresh` may be left off the end.
      {R"({"Handshake":["s","/w",{}]})",
       R"(ok {"Handshake":{"session_id":"s","cwd":"/w","env":{},"refresh":false}})"},
      {R"({"Handshake":["s","/w"]})",
       "err invalid length 2, expected struct variant RequestPayload::Handshake with 4 elements"},
      {R"({"Handshake":["s","/w",{},true,1]})",
       "err invalid length 5, expected 4 elements in sequence"},
      {R"({"CreateSession":{"name":"work"}})", R"(ok {"CreateSession":{"name":"work"}})"},
      {R"({"CreateSession":[]})",
       "err invalid length 0, expected struct variant RequestPayload::CreateSession with 1 "
       "element"},
      {R"({"ArchiveSession":{"selector":""}})", R"(ok {"ArchiveSession":{"selector":""}})"},
      {R"({"RestoreSession":{"x":1}})", "err unknown field `x`, expected `selector`"},
      // SessionInfo: the selector is optional, always written.
      {R"({"SessionInfo":{}})", R"(ok {"SessionInfo":{"selector":null}})"},
      {R"({"SessionInfo":{"selector":null}})", R"(ok {"SessionInfo":{"selector":null}})"},
      {R"({"SessionInfo":[]})",
       "err invalid length 0, expected struct variant RequestPayload::SessionInfo with 1 element"},
      {R"({"SessionInfo":{"selector":null,"selector":"a"}})", "err duplicate field `selector`"},
      {R"({"SessionInfo":{"selector":5}})", "err invalid type: integer `5`, expected a string"},
      // AttachSession: `refresh` defaults, `selector` is required.
      {R"({"AttachSession":{"refresh":true}})", "err missing field `selector`"},
      {R"({"AttachSession":{"selector":"a","force":true}})",
       "err unknown field `force`, expected `selector` or `refresh`"},
      {R"({"AttachSession":["a"]})", R"(ok {"AttachSession":{"selector":"a","refresh":false}})"},
      // Subscribe: a list of names in input order, repeats kept.
      {R"({"Subscribe":{"channels":[]}})", R"(ok {"Subscribe":{"channels":[]}})"},
      {R"({"Unsubscribe":{"channels":["jobs","jobs"]}})",
       R"(ok {"Unsubscribe":{"channels":["jobs","jobs"]}})"},
      {R"({"Subscribe":{"channels":"jobs"}})",
       R"(err invalid type: string "jobs", expected a sequence)"},
      {R"({"Subscribe":{"channels":[1]}})", "err invalid type: integer `1`, expected a string"},
  });
}

// Members may arrive in any order but are written in a fixed one: the first row sends `mode`
// before `input` and gets `input` first. If several are missing, the first in that order is named,
// so an empty Eval complains about `input`. An unknown member wins over a missing one: Complete
// with `input` and `x` reports `x`, although `cursor` is absent as well. The enum `mode` accepts
// `"Cron"`, `{"Cron":null}` and `{"Cron":{}}`, and all three are written back as the plain string.
TEST(RequestPayload, CommandScriptAndForegroundRequests) {
  // Numbers fail in two ways. An integer outside the range is an invalid value, as 65536 and -1
  // are for u16, whose maximum is 65535. A fraction or a string is an invalid type, even when the
  // string reads `80`. FgInput data is base64 text with mandatory padding: `aGk=` stands for the
  // two bytes of `hi`, and `aGk` without the `=` is rejected. The symbol error gives the byte
  // value and the zero-based position, so `!` in `a!k=` is symbol 33 at offset 1.
  expect_rows<RequestPayload>({
      {R"({"Eval":{"mode":"Job","input":":jobs"}})",
       R"(ok {"Eval":{"input":":jobs","mode":"Job"}})"},
      {R"({"Eval":{"input":"x","mode":{"Cron":null}}})",
       R"(ok {"Eval":{"input":"x","mode":"Cron"}})"},
      {R"({"Eval":{"input":"x","mode":{"Cron":{}}}})",
       R"(ok {"Eval":{"input":"x","mode":"Cron"}})"},
      {R"({"Eval":{"input":"x","mode":"cron"}})",
       "err unknown variant `cron`, expected `Job` or `Cron`"},
      {R"({"Eval":{"input":"x","mode":{"Job":1}}})",
       "err invalid type: integer `1`, expected unit"},
      {R"({"Eval":{"input":"x","mode":0}})",
       "err invalid type: integer `0`, expected string or map"},
      {R"({"Eval":{"input":"x","mode":{}}})",
       "err invalid value: map, expected map with a single key"},
      {R"({"Eval":{"input":"x"}})", "err missing field `mode`"},
      {R"({"Eval":{}})", "err missing field `input`"},
      {R"({"Eval":{"input":"x","mode":"Job","extra":1}})",
       "err unknown field `extra`, expected `input` or `mode`"},
      {R"({"Eval":{"input":"x","input":"y","mode":"Job"}})", "err duplicate field `input`"},
      {R"({"Eval":["x","Cron"]})", R"(ok {"Eval":{"input":"x","mode":"Cron"}})"},
      {R"({"Eval":["x"]})",
       "err invalid length 1, expected struct variant RequestPayload::Eval with 2 elements"},
      {R"({"Eval":["x","Job",1]})", "err invalid length 3, expected 2 elements in sequence"},
      {R"({"RunScript":{"path":"a.kov","input":"x\ny\n"}})",
       R"(ok {"RunScript":{"path":"a.kov","input":"x\ny\n"}})"},
      {R"({"RunScript":{"input":"x"}})", "err missing field `path`"},
      {R"({"FgWatch":{"id":"J3"}})", R"(ok {"FgWatch":{"id":"J3"}})"},
      {R"({"FgAttach":{"job":"J3"}})", "err unknown field `job`, expected `id`"},
      {R"({"FgResize":{"cols":65535,"rows":0}})", R"(ok {"FgResize":{"cols":65535,"rows":0}})"},
      {R"({"FgResize":{"cols":65536,"rows":0}})",
       "err invalid value: integer `65536`, expected u16"},
      {R"({"FgResize":{"cols":1,"rows":-1}})", "err invalid value: integer `-1`, expected u16"},
      {R"({"FgResize":{"cols":80.5,"rows":1}})",
       "err invalid type: floating point `80.5`, expected u16"},
      {R"({"FgResize":{"cols":"80","rows":1}})", R"(err invalid type: string "80", expected u16)"},
      {R"({"FgResize":{"cols":80,"rows":24,"depth":1}})",
       "err unknown field `depth`, expected `cols` or `rows`"},
      {R"({"FgInput":{"data":""}})", R"(ok {"FgInput":{"data":""}})"},
      {R"({"FgInput":{"data":"aGk="}})", R"(ok {"FgInput":{"data":"aGk="}})"},
      {R"({"FgInput":{"data":"aGk"}})", "err Invalid padding"},
      {R"({"FgInput":{"data":"a!k="}})", "err Invalid symbol 33, offset 1."},
      {R"({"FgInput":{"data":null}})", "err invalid type: null, expected a string"},
      {R"({"FgDetach":{}})", R"(ok {"FgDetach":{}})"},
      {R"({"FgDetach":[]})", R"(ok {"FgDetach":{}})"},
      {R"("FgDetach")", "err invalid type: unit variant, expected struct variant"},
      {R"({"FgDetach":{"id":"J1"}})", "err unknown field `id`, there are no fields"},
      {R"({"FgClaimControl":{}})", R"(ok {"FgClaimControl":{}})"},
      {R"({"Complete":{"input":"ab","cursor":2}})", R"(ok {"Complete":{"input":"ab","cursor":2}})"},
      {R"({"Complete":{"input":"ab","cursor":-1}})",
       "err invalid value: integer `-1`, expected usize"},
      {R"({"Complete":{"input":"ab","x":1}})",
       "err unknown field `x`, expected `input` or `cursor`"},
      {R"({"Highlight":{"input":""}})", R"(ok {"Highlight":{"input":""}})"},
  });
}

// Applies the same member rules to optional numbers and ids. `{"ListJobs":[null]}` is valid while
// `{"ListJobs":[]}` is not, and ShowLog needs all three elements in array form even though
// `{"ShowLog":{}}` is enough as an object. Ids are checked for type only: an empty string is
// accepted for KillJob, null is not.
TEST(RequestPayload, QueryAndJobControlRequests) {
  // The wording of the unknown-field error depends on how many members the variant has: one name
  // alone for ListScopes, two joined by `or` for Eval, and `one of` with commas from three up, as
  // for ShowLog. Member names are case-sensitive too, so `Limit` is unknown. The limit
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, and has to come back
  // digit for digit rather than rounded through a floating-point number.
  expect_rows<RequestPayload>({
      {R"({"ListJobs":{}})", R"(ok {"ListJobs":{"limit":null}})"},
      {R"({"ListJobs":{"limit":null}})", R"(ok {"ListJobs":{"limit":null}})"},
      {R"({"ListJobs":[null]})", R"(ok {"ListJobs":{"limit":null}})"},
      {R"({"ListJobs":[]})",
       "err invalid length 0, expected struct variant RequestPayload::ListJobs with 1 element"},
      {R"({"ListJobs":[5,6]})", "err invalid length 2, expected 1 element in sequence"},
      {R"({"ListCrons":{"limit":5,"limit":6}})", "err duplicate field `limit`"},
      {R"({"ListScopes":{"Limit":5}})", "err unknown field `Limit`, expected `limit`"},
      {R"({"ListJobs":{"limit":-1}})", "err invalid value: integer `-1`, expected usize"},
      {R"({"ListJobs":{"limit":1.5}})", "err invalid type: floating point `1.5`, expected usize"},
      {R"({"ListJobs":{"limit":"5"}})", R"(err invalid type: string "5", expected usize)"},
      {R"({"ListJobs":{"limit":18446744073709551615}})",
       R"(ok {"ListJobs":{"limit":18446744073709551615}})"},
      {R"({"KillJob":{}})", "err missing field `id`"},
      {R"({"KillJob":{"id":null}})", "err invalid type: null, expected a string"},
      {R"({"KillJob":{"id":""}})", R"(ok {"KillJob":{"id":""}})"},
      {R"({"CancelExecution":{"id":"C1","x":1}})", "err unknown field `x`, expected `id`"},
      {R"({"RemoveCron":["R1"]})", R"(ok {"RemoveCron":{"id":"R1"}})"},
      {R"({"ScriptInfo":{"id":"X1"}})", R"(ok {"ScriptInfo":{"id":"X1"}})"},
      {R"({"ShowLog":{}})", R"(ok {"ShowLog":{"id":null,"limit":null,"tail_bytes":null}})"},
      {R"({"ShowLog":["J1"]})",
       "err invalid length 1, expected struct variant RequestPayload::ShowLog with 3 elements"},
      {R"({"ShowLog":[null,null,null]})",
       R"(ok {"ShowLog":{"id":null,"limit":null,"tail_bytes":null}})"},
      {R"({"ShowLog":{"tail":1}})",
       "err unknown field `tail`, expected one of `id`, `limit`, `tail_bytes`"},
      {R"({"ShowLog":{"id":7}})", "err invalid type: integer `7`, expected a string"},
      {R"({"JobOutput":{"stdout_bytes":10}})", "err missing field `id`"},
      {R"({"JobOutput":{"id":"J1"}})",
       R"(ok {"JobOutput":{"id":"J1","stdout_bytes":null,"stderr_bytes":null}})"},
      {R"({"JobOutput":["J1",1]})",
       "err invalid length 2, expected struct variant RequestPayload::JobOutput with 3 elements"},
      {R"({"JobOutput":{"id":"J1","x":1}})",
       "err unknown field `x`, expected one of `id`, `stdout_bytes`, `stderr_bytes`"},
      {R"({"ShowEnv":{"tail_bytes":0}})", R"(ok {"ShowEnv":{"tail_bytes":0}})"},
      {R"({"ShowConfig":{"tail_bytes":1,"tail_bytes":2}})", "err duplicate field `tail_bytes`"},
      {R"({"ShowConfig":{"x":1}})", "err unknown field `x`, expected `tail_bytes`"},
  });
}

}  // namespace
}  // namespace kov::protocol::testing
