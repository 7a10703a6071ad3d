// Golden tables of the JSON rules (value kinds, records, unions, value enums) and of the union
// forms of the reply and script unions, on the example types. One row per edge case.

#include <gtest/gtest.h>

#include <vector>

#include "tests/protocol/example_types.h"
#include "tests/protocol/golden.h"

namespace kov::protocol::example {
namespace {

using testing::expect_rows;

// ---- value kinds ----

TEST(ValueKinds, OptionalU64) {
  // Each row pairs an input with "ok " and its re-encoded text, or "err " and the message. A
  // missing limit and a null one both decode to no value, which is written back as null.
  // 18446744073709551615 is the largest u64; one more no longer fits an integer and is read as a
  // floating point number, so the error is about the type and not the value. The same happens just
  // below -9223372036854775808. Whole numbers such as 1.0 and 1e3 are not converted, and -0 counts
  // as floating point.
  expect_rows<req::ListJobs>({
      {R"({"limit":null})", R"(ok {"limit":null})"},
      {R"({})", R"(ok {"limit":null})"},
      {R"({"limit":5})", R"(ok {"limit":5})"},
      {R"({"limit":18446744073709551615})", R"(ok {"limit":18446744073709551615})"},
      {R"({"limit":18446744073709551616})",
       "err invalid type: floating point `18446744073709552000.0`, expected u64"},
      {R"({"limit":1.0})", "err invalid type: floating point `1.0`, expected u64"},
      {R"({"limit":0.5})", "err invalid type: floating point `0.5`, expected u64"},
      {R"({"limit":1e3})", "err invalid type: floating point `1000.0`, expected u64"},
      {R"({"limit":-0})", "err invalid type: floating point `-0.0`, expected u64"},
      {R"({"limit":"1"})", R"(err invalid type: string "1", expected u64)"},
      {R"({"limit":-1})", "err invalid value: integer `-1`, expected u64"},
      {R"({"limit":-9223372036854775808})",
       "err invalid value: integer `-9223372036854775808`, expected u64"},
      {R"({"limit":-9223372036854775809})",
       "err invalid type: floating point `-9223372036854776000.0`, expected u64"},
      {R"({"limit":true})", "err invalid type: boolean `true`, expected u64"},
      {R"({"limit":[]})", "err invalid type: sequence, expected u64"},
      {R"({"limit":{}})", "err invalid type: map, expected u64"},
  });
}

// One field for each integer width, so that a row can test a range by its position in an array.
// The codec is declared here and defined by the KOV_RECORD below.
struct Ints {
  std::uint16_t a = 0;
  std::uint32_t b = 0;
  std::int32_t c = 0;
  std::int64_t d = 0;
  std::uint64_t e = 0;
  KOV_CODEC(Ints);
};

}  // namespace

// The unnamed namespace is closed around this macro and opened again after it; Ints is still
// found, because names in an unnamed namespace are visible in the enclosing one. The usize mark on
// e changes the type named in its errors: the field is a std::uint64_t, yet -1 is refused with
// "expected usize".
KOV_RECORD(Ints, "Ints", strict, field("a", &Ints::a), field("b", &Ints::b), field("c", &Ints::c),
           field("d", &Ints::d), field("e", &Ints::e, usize))

namespace {

TEST(ValueKinds, IntegerRanges) {
  // Each row has all five elements, so no length error hides the one under test. An integer out of
  // range is an invalid value, while a fraction or exponent makes an invalid type, even for 1e2.
  // 9223372036854775808 is too big for i64 but still fits an unsigned integer, so it is reported
  // as an integer and not as floating point.
  expect_rows<Ints>({
      {R"([65535,4294967295,2147483647,9223372036854775807,18446744073709551615])",
       R"(ok {"a":65535,"b":4294967295,"c":2147483647,"d":9223372036854775807,"e":18446744073709551615})"},
      {R"([0,0,-2147483648,-9223372036854775808,0])",
       R"(ok {"a":0,"b":0,"c":-2147483648,"d":-9223372036854775808,"e":0})"},
      {R"([65536,0,0,0,0])", "err invalid value: integer `65536`, expected u16"},
      {R"([-1,0,0,0,0])", "err invalid value: integer `-1`, expected u16"},
      {R"([0,4294967296,0,0,0])", "err invalid value: integer `4294967296`, expected u32"},
      {R"([0,"5",0,0,0])", R"(err invalid type: string "5", expected u32)"},
      {R"([0,0,2147483648,0,0])", "err invalid value: integer `2147483648`, expected i32"},
      {R"([0,0,-2147483649,0,0])", "err invalid value: integer `-2147483649`, expected i32"},
      {R"([0,0,1.5,0,0])", "err invalid type: floating point `1.5`, expected i32"},
      {R"([0,0,0,9223372036854775808,0])",
       "err invalid value: integer `9223372036854775808`, expected i64"},
      {R"([0,0,0,null,0])", "err invalid type: null, expected i64"},
      {R"([0,0,0,0,-1])", "err invalid value: integer `-1`, expected usize"},
      {R"([0,0,0,0,1e2])", "err invalid type: floating point `100.0`, expected usize"},
  });
}

TEST(ValueKinds, StringsBytesListsMaps) {
  // Map keys are written in byte order, so "B" comes before "a". A repeated map key keeps the last
  // value, unlike a repeated record field, which is an error. Values are checked as they are read
  // and missing fields only at the end: the row with two -1 values lacks data, yet the error is
  // about failed_item_index, since exit_code accepts -1. Base64 errors come through unchanged; the
  // row with the newline is not a raw string, but "\\n" still reaches the reader as a JSON escape,
  // which becomes byte 10 before Base64 sees it.
  expect_rows<Item>({
      {R"({"index":1,"source":"s","data":"aGk=","tags":["a","b"],"env":{"b":"1","B":"2","a":"3"}})",
       R"(ok {"index":1,"source":"s","exit_code":null,"failed_item_index":null,"data":"aGk=","tags":["a","b"],"env":{"B":"2","a":"3","b":"1"}})"},
      {R"({"index":1,"source":"s","data":"","tags":[],"env":{"k":"1","k":"2"}})",
       R"(ok {"index":1,"source":"s","exit_code":null,"failed_item_index":null,"data":"","tags":[],"env":{"k":"2"}})"},
      {R"({"index":1,"source":5})", "err invalid type: integer `5`, expected a string"},
      {R"({"index":1,"source":null})", "err invalid type: null, expected a string"},
      {R"({"index":1,"source":"s","exit_code":-1,"failed_item_index":-1})",
       "err invalid value: integer `-1`, expected usize"},
      {R"({"index":1,"source":"s","data":5})", "err invalid type: integer `5`, expected a string"},
      {R"({"index":1,"source":"s","data":"aGk"})", "err Invalid padding"},
      {"{\"index\":1,\"source\":\"s\",\"data\":\"aGk=\\n\"}", "err Invalid symbol 10, offset 4."},
      {R"({"index":1,"source":"s","data":"","tags":null})",
       "err invalid type: null, expected a sequence"},
      {R"({"index":1,"source":"s","data":"","tags":[1]})",
       "err invalid type: integer `1`, expected a string"},
      {R"({"index":1,"source":"s","data":"","tags":[],"env":[]})",
       "err invalid type: sequence, expected a map"},
      {R"({"index":1,"source":"s","data":"","tags":[],"env":{"a":1}})",
       "err invalid type: integer `1`, expected a string"},
      {R"({"index":1,"source":"s","data":"","tags":[]})", "err missing field `env`"},
  });
}

TEST(ValueKinds, BoolDefaulted) {
  // A default stands in for a missing field only. An explicit null is refused here, whereas an
  // optional field takes it as no value. The default is written out again, so the first row gains
  // "refresh":false.
  expect_rows<req::Handshake>({
      {R"({"session_id":"s","cwd":"/","env":{}})",
       R"(ok {"session_id":"s","cwd":"/","env":{},"refresh":false})"},
      {R"({"session_id":"s","cwd":"/","env":{},"refresh":true})",
       R"(ok {"session_id":"s","cwd":"/","env":{},"refresh":true})"},
      {R"({"session_id":"s","cwd":"/","env":{},"refresh":null})",
       "err invalid type: null, expected a boolean"},
      {R"({"session_id":"s","cwd":"/","env":{},"refresh":1})",
       "err invalid type: integer `1`, expected a boolean"},
  });
}

// ---- records: object form ----

TEST(RecordObject, LenientAndStrict) {
  // A lenient record skips unknown fields whatever their value, even when they repeat, but a known
  // field may appear only once. Output follows the declared order, not the input's. The first
  // missing field in that order is the one named: {"offset":2} lacks three and reports total. A
  // bad value is reported before missing fields, as with {"total":"x"}.
  expect_rows<PageInfo>({
      {R"({"total":1,"offset":2,"limit":3,"has_more":true,"a":1,"a":2})",
       R"(ok {"total":1,"offset":2,"limit":3,"has_more":true})"},
      {R"({"a":{"deep":[1,{"x":null}]},"total":1,"offset":2,"limit":3,"has_more":false})",
       R"(ok {"total":1,"offset":2,"limit":3,"has_more":false})"},
      {R"({"has_more":true,"limit":3,"offset":2,"total":1})",
       R"(ok {"total":1,"offset":2,"limit":3,"has_more":true})"},
      {R"({"total":1,"total":1,"offset":2,"limit":3,"has_more":true})",
       "err duplicate field `total`"},
      {R"({"offset":2})", "err missing field `total`"},
      {R"({"total":1,"has_more":true})", "err missing field `offset`"},
      {R"({"total":"x"})", R"(err invalid type: string "x", expected u64)"},
      {R"(null)", "err invalid type: null, expected struct PageInfo"},
      {R"("PageInfo")", R"(err invalid type: string "PageInfo", expected struct PageInfo)"},
      {R"(1.5)", "err invalid type: floating point `1.5`, expected struct PageInfo"},
  });
  // A strict record stops at the first unknown field, so the repeat of "a" and the missing cwd and
  // env are not reached. In the same way a duplicate is reported before the fields still missing.
  expect_rows<req::Handshake>({
      {R"({"session_id":"s","a":1,"a":2})",
       "err unknown field `a`, expected one of `session_id`, `cwd`, `env`, `refresh`"},
      {R"({"session_id":"s","session_id":"t"})", "err duplicate field `session_id`"},
      {R"({"cwd":"/"})", "err missing field `session_id`"},
  });
  // The unknown-field message depends on how many fields the record has: none here, a single name
  // for ListJobs, and "one of" with a list for Handshake.
  expect_rows<req::Ping>({
      {R"({})", R"(ok {})"},
      {R"([])", R"(ok {})"},
      {R"({"x":1})", "err unknown field `x`, there are no fields"},
  });
  // Whether a field was seen is kept apart from its value, so a second null is a duplicate
  // although the first left limit without a value.
  expect_rows<req::ListJobs>({
      {R"({"limit":1,"x":1})", "err unknown field `x`, expected `limit`"},
      {R"({"limit":null,"limit":null})", "err duplicate field `limit`"},
  });
  // The two fields that may be missing behave differently on output: truncated is written with its
  // default, while base64 is left out when it has no value. This also differs from limit in
  // ListJobs, which is written as null.
  expect_rows<StreamText>({
      {R"({"text":"t"})", R"(ok {"text":"t","truncated":false})"},
      {R"({"text":"t","base64":null})", R"(ok {"text":"t","truncated":false})"},
      {R"({"text":"t","base64":"YQ=="})", R"(ok {"text":"t","truncated":false,"base64":"YQ=="})"},
      {R"({"text":"t","base64":1})", "err invalid type: integer `1`, expected a string"},
  });
}

// ---- records: array form ----

TEST(RecordArray, ByPosition) {
  // Too few and too many elements give different messages. Extra elements are noticed only after
  // the known ones have decoded, so [1,"2",3,true,5] reports the string in second place and not
  // the length 5.
  expect_rows<PageInfo>({
      {R"([1,2,3,true])", R"(ok {"total":1,"offset":2,"limit":3,"has_more":true})"},
      {R"([1,2,3])", "err invalid length 3, expected struct PageInfo with 4 elements"},
      {R"([])", "err invalid length 0, expected struct PageInfo with 4 elements"},
      {R"([1,2,3,true,5])", "err invalid length 5, expected 4 elements in sequence"},
      {R"([1,"2",3,true,5])", R"(err invalid type: string "2", expected u64)"},
  });
  // Trailing elements may be left off if their fields can do without them, so ["t"] is complete.
  // An element cannot be skipped with null, though: in ["t",null] the null lands on truncated,
  // which takes only a boolean.
  expect_rows<StreamText>({
      {R"(["t"])", R"(ok {"text":"t","truncated":false})"},
      {R"(["t",true])", R"(ok {"text":"t","truncated":true})"},
      {R"(["t",true,null])", R"(ok {"text":"t","truncated":true})"},
      {R"(["t",true,"YQ=="])", R"(ok {"text":"t","truncated":true,"base64":"YQ=="})"},
      {R"(["t",true,null,1])", "err invalid length 4, expected 3 elements in sequence"},
      {R"([])", "err invalid length 0, expected struct StreamText with 3 elements"},
      {R"(["t",null])", "err invalid type: null, expected a boolean"},
  });
  // An optional field that is not defaulted must have its place in an array: [] is refused
  // although {} is accepted for the same record.
  expect_rows<req::ListJobs>({
      {R"([null])", R"(ok {"limit":null})"},
      {R"([7])", R"(ok {"limit":7})"},
      {R"([])", "err invalid length 0, expected struct ListJobs with 1 element"},
      {R"([1,2])", "err invalid length 2, expected 1 element in sequence"},
  });
  // The refresh element may be left off, but the expected length in the message still counts it:
  // 4, not 3.
  expect_rows<req::Handshake>({
      {R"(["s","/",{}])", R"(ok {"session_id":"s","cwd":"/","env":{},"refresh":false})"},
      {R"(["s","/"])", "err invalid length 2, expected struct Handshake with 4 elements"},
  });
}

// ---- externally tagged unions and value enums ----

TEST(ExternalUnion, ValueEnum) {
  // A variant without content can be written as its name or as a map with that name as the only
  // key. The map's value must then be null or an empty object; an empty array is refused. All
  // accepted forms are written back as the plain name. Names are case-sensitive, and maps with no
  // key or two keys give the same message.
  expect_rows<OpenHint>({
      {R"("stream")", R"(ok "stream")"},
      {R"({"stream":null})", R"(ok "stream")"},
      {R"({"stream":{}})", R"(ok "stream")"},
      {R"({"fg":null})", R"(ok "fg")"},
      {R"({"stream":1})", "err invalid type: integer `1`, expected unit"},
      {R"({"stream":[]})", "err invalid type: sequence, expected unit"},
      {R"({"stream":{"a":1}})", "err invalid type: map, expected unit"},
      {R"({})", "err invalid value: map, expected map with a single key"},
      {R"({"stream":null,"fg":null})", "err invalid value: map, expected map with a single key"},
      {R"(7)", "err invalid type: integer `7`, expected string or map"},
      {R"(null)", "err invalid type: null, expected string or map"},
      {R"(["stream"])", "err invalid type: sequence, expected string or map"},
      {R"("Stream")", "err unknown variant `Stream`, expected `stream` or `fg`"},
      {R"({"x":null})", "err unknown variant `x`, expected `stream` or `fg`"},
  });
}

TEST(ExternalUnion, Forms) {
  // Covers the three kinds of variant: Running has no content, Cancelled wraps another enum and
  // Exited has fields of its own. The kind decides who refuses a null: under Cancelled it is
  // passed to the inner enum, which wants a string or map, while Exited refuses it as a struct
  // variant. The inner enum keeps its own two forms, so {"Timeout":null} is accepted and written
  // back as "Timeout". A bare name fits only a variant without content.
  expect_rows<JobStatus>({
      {R"("Running")", R"(ok "Running")"},
      {R"({"Running":null})", R"(ok "Running")"},
      {R"({"Cancelled":"User"})", R"(ok {"Cancelled":"User"})"},
      {R"({"Cancelled":{"Timeout":null}})", R"(ok {"Cancelled":"Timeout"})"},
      {R"("Cancelled")", "err invalid type: unit variant, expected newtype variant"},
      {R"({"Cancelled":null})", "err invalid type: null, expected string or map"},
      {R"({"Exited":{"code":-3}})", R"(ok {"Exited":{"code":-3}})"},
      {R"({"Exited":[-3]})", R"(ok {"Exited":{"code":-3}})"},
      {R"({"Exited":[]})",
       "err invalid length 0, expected struct variant JobStatus::Exited with 1 element"},
      {R"({"Exited":[1,2]})", "err invalid length 2, expected 1 element in sequence"},
      {R"({"Exited":null})", "err invalid type: null, expected struct variant"},
      {R"({"Exited":"x"})", R"(err invalid type: string "x", expected struct variant)"},
      {R"("Exited")", "err invalid type: unit variant, expected struct variant"},
      {R"("Done")", "err unknown variant `Done`, expected one of `Running`, `Cancelled`, `Exited`"},
  });
  // Ping has no fields but is still a struct variant, so it needs {} or [] and the bare name is
  // refused. Requests are strict, hence the error for "x". SessionInfo follows the rule of
  // ListJobs: its selector may be missing from an object but not from an array. Length errors name
  // both the union and the variant.
  expect_rows<RequestPayload>({
      {R"({"Ping":{}})", R"(ok {"Ping":{}})"},
      {R"({"Ping":[]})", R"(ok {"Ping":{}})"},
      {R"("Ping")", "err invalid type: unit variant, expected struct variant"},
      {R"({"Ping":[1]})", "err invalid length 1, expected 0 elements in sequence"},
      {R"({"Ping":{"x":1}})", "err unknown field `x`, there are no fields"},
      {R"({"Handshake":["s"]})",
       "err invalid length 1, expected struct variant RequestPayload::Handshake with 4 elements"},
      {R"({"SessionInfo":[]})",
       "err invalid length 0, expected struct variant RequestPayload::SessionInfo with 1 element"},
      {R"({"SessionInfo":{"selector":null}})", R"(ok {"SessionInfo":{"selector":null}})"},
      {R"({"SessionInfo":{}})", R"(ok {"SessionInfo":{"selector":null}})"},
      {R"({"ping":{}})",
       "err unknown variant `ping`, expected one of `Handshake`, `SessionInfo`, `ListJobs`, "
       "`FgInput`, `Ping`"},
  });
  // Ack is lenient where Ping is strict, so "note" is dropped. PageInfo and PageList wrap existing
  // types, whose own errors show through: a null PageInfo is refused as "struct PageInfo", not as
  // a struct variant. The length in a short-array error is the position of the first required
  // element that is missing, not the input's length. ["v"] has one element, but the next three
  // fields, instance_id, generation_id and ready, have defaults, so reading gets as far as
  // protocol_version and reports 4. With five elements only capabilities is missing, and the error
  // reports 5.
  expect_rows<OkPayload>({
      {R"({"Ack":{}})", R"(ok {"Ack":{}})"},
      {R"({"Ack":{"note":1}})", R"(ok {"Ack":{}})"},
      {R"({"Ack":[]})", R"(ok {"Ack":{}})"},
      {R"({"Ack":[1]})", "err invalid length 1, expected 0 elements in sequence"},
      {R"({"Ack":null})", "err invalid type: null, expected struct variant"},
      {R"("Ack")", "err invalid type: unit variant, expected struct variant"},
      {R"("PageList")", "err invalid type: unit variant, expected newtype variant"},
      {R"({"Ack":{},"Pong":{}})", "err invalid value: map, expected map with a single key"},
      {R"({"PageList":[]})", R"(ok {"PageList":[]})"},
      {R"({"PageList":[[1,2,3,false]]})",
       R"(ok {"PageList":[{"total":1,"offset":2,"limit":3,"has_more":false}]})"},
      {R"({"PageList":{}})", "err invalid type: map, expected a sequence"},
      {R"({"PageInfo":null})", "err invalid type: null, expected struct PageInfo"},
      {R"({"Pong":{"version":"v","protocol_version":2,"capabilities":[]}})",
       R"(ok {"Pong":{"version":"v","instance_id":"","generation_id":"","ready":true,"protocol_version":2,"capabilities":[]}})"},
      {R"({"Pong":["v"]})",
       "err invalid length 4, expected struct variant OkPayload::Pong with 6 elements"},
      {R"({"Pong":["v","i","g",true,2]})",
       "err invalid length 5, expected struct variant OkPayload::Pong with 6 elements"},
      {R"({"Pong":[]})",
       "err invalid length 0, expected struct variant OkPayload::Pong with 6 elements"},
      {R"({"Pong":{"version":"v","ready":null,"protocol_version":2,"capabilities":[]}})",
       "err invalid type: null, expected a boolean"},
      {R"({"Pong":{"version":"v","protocol_version":4294967296,"capabilities":[]}})",
       "err invalid value: integer `4294967296`, expected u32"},
      {R"({"Pong":{"version":"v","protocol_version":2,"capabilities":null}})",
       "err invalid type: null, expected a sequence"},
      {R"({"Pong":{"protocol_version":2}})", "err missing field `version`"},
      {R"({"Output":{"id":"j","data":"d"}})", R"(ok {"Output":{"id":"j","data":"d"}})"},
      {R"({"Output":["j","d"]})", R"(ok {"Output":{"id":"j","data":"d"}})"},
      {R"({"Output":{"id":"j","data":"d","base64":"x"}})",
       R"(ok {"Output":{"id":"j","data":"d","base64":"x"}})"},
      {R"({"ack":{}})",
       "err unknown variant `ack`, expected one of `Ack`, `PageInfo`, `PageList`, `Pong`, "
       "`Output`"},
  });
}

// ---- internally tagged unions ----

TEST(InternalUnion, ObjectAndArrayForms) {
  // The tag may stand anywhere in the object, so other fields are not checked until it is known:
  // {"path":5,"kind":"nope"} reports the variant, not the 5. The tag is written first. In an array
  // the tag comes first and is not counted, so ["inline","a.kov"] has length 1. A tag can also be
  // an index: 1 selects file, 2 is out of range, and -1 is refused by type. An unknown name is
  // reported before a later duplicate tag. Fields that the variant does not know are ignored.
  expect_rows<ScriptSource>({
      {R"({"path":"a.kov","kind":"file"})", R"(ok {"kind":"file","path":"a.kov"})"},
      {R"({"kind":"inline","path":"a.kov"})", R"(ok {"kind":"inline"})"},
      {R"({"kind":"inline","x":[1,2]})", R"(ok {"kind":"inline"})"},
      {R"(["inline"])", R"(ok {"kind":"inline"})"},
      {R"(["inline","a.kov"])", "err invalid length 1, expected 0 elements in sequence"},
      {R"(["file","a.kov"])", R"(ok {"kind":"file","path":"a.kov"})"},
      {R"(["file"])",
       "err invalid length 0, expected struct variant ScriptSource::File with 1 element"},
      {R"(["file","a","b"])", "err invalid length 2, expected 1 element in sequence"},
      {R"({"kind":"file"})", "err missing field `path`"},
      {R"({"kind":"file","path":null})", "err invalid type: null, expected a string"},
      {R"({"kind":"File"})", "err unknown variant `File`, expected `inline` or `file`"},
      {R"({"kind":1,"path":"a.kov"})", R"(ok {"kind":"file","path":"a.kov"})"},
      {R"([1,"a.kov"])", R"(ok {"kind":"file","path":"a.kov"})"},
      {R"({"kind":2})", "err invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind":null})", "err invalid type: null, expected variant identifier"},
      {R"({"kind":-1})", "err invalid type: integer `-1`, expected variant identifier"},
      {R"({"kind":1.0})", "err invalid type: floating point `1.0`, expected variant identifier"},
      {R"({"kind":true})", "err invalid type: boolean `true`, expected variant identifier"},
      {R"({"kind":[]})", "err invalid type: sequence, expected variant identifier"},
      {R"("inline")",
       R"(err invalid type: string "inline", expected internally tagged enum ScriptSource)"},
      {R"(null)", "err invalid type: null, expected internally tagged enum ScriptSource"},
      {R"({"kind":"file","kind":"file","path":"x"})", "err duplicate field `kind`"},
      {R"({"kind":"nope","kind":"file"})",
       "err unknown variant `nope`, expected `inline` or `file`"},
      {R"({"path":5,"kind":"nope"})", "err unknown variant `nope`, expected `inline` or `file`"},
      {R"({"path":5})", "err missing field `kind`"},
      {R"({})", "err missing field `kind`"},
      {R"([])", "err missing field `kind`"},
      {R"({"path":"a","path":"b","kind":"file"})", "err duplicate field `path`"},
      {R"({"kind":"file","path":"a","x":1})", R"(ok {"kind":"file","path":"a"})"},
  });
}

TEST(InternalUnion, NestedInRecord) {
  // The source must be an object or array even for a variant without fields; the plain name that
  // external unions accept is refused. The nested error comes through without the name of the
  // field it arose in.
  expect_rows<ev::ScriptFinished>({
      {R"({"script_id":"s","source":{"kind":"inline"}})",
       R"(ok {"script_id":"s","source":{"kind":"inline"}})"},
      {R"({"script_id":"s","source":"inline"})",
       R"(err invalid type: string "inline", expected internally tagged enum ScriptSource)"},
  });
}

// ---- encoding ----

TEST(Encoding, Forms) {
  // An internally tagged variant without fields is still an object, since the tag needs a place to
  // stand; the externally tagged Running below becomes a plain string.
  EXPECT_EQ(codec::to_json(ScriptSource{Inline{}}), R"({"kind":"inline"})");
  EXPECT_EQ(codec::to_json(ScriptSource{File{"x"}}), R"({"kind":"file","path":"x"})");
  EXPECT_EQ(codec::to_json(JobStatus{Running{}}), R"("Running")");
  // The enum value itself is the alternative held by the union, so no wrapper type is named here,
  // unlike Exited.
  EXPECT_EQ(codec::to_json(JobStatus{CancelReason::Timeout}), R"({"Cancelled":"Timeout"})");
  EXPECT_EQ(codec::to_json(JobStatus{Exited{-1}}), R"({"Exited":{"code":-1}})");
  EXPECT_EQ(codec::to_json(OkPayload{ok::Ack{}}), R"({"Ack":{}})");
  EXPECT_EQ(codec::to_json(OkPayload{std::vector<PageInfo>{}}), R"({"PageList":[]})");
  EXPECT_EQ(codec::to_json(OpenHint::Fg), R"("fg")");
  // Fields left unset show what defaults encode to: an empty source is written as "", the two
  // optional numbers as null and the empty tags as [].
  Item item;
  item.index = 3;
  // The bytes of "hi", which encode to "aGk=".
  item.data = {0x68, 0x69};
  item.env = {{"b", "1"}, {"B", "2"}, {"a", "3"}};
  EXPECT_EQ(
      codec::to_json(item),
      R"({"index":3,"source":"","exit_code":null,"failed_item_index":null,"data":"aGk=","tags":[],"env":{"B":"2","a":"3","b":"1"}})");
  StreamText st{"t", false, std::nullopt};
  EXPECT_EQ(codec::to_json(st), R"({"text":"t","truncated":false})");
  // The same object is encoded again to show that base64 appears only once it has a value; even an
  // invalid Base64 text such as "x" is written as it stands.
  st.base64 = "x";
  EXPECT_EQ(codec::to_json(st), R"({"text":"t","truncated":false,"base64":"x"})");
}

struct A {};
// The smallest possible union, with a single alternative. The inherited constructors let it be
// built from an A like the variant itself.
struct U : std::variant<A> {
  using variant::variant;
};

TEST(Declaration, RefusesMismatches) {
  // The variant list is compared with the C++ type when the union is declared, so a mismatch
  // throws before any message is read. Here the list is empty but U has one alternative.
  EXPECT_THROW(codec::external_union<U>("U", {}), std::logic_error);
  // The count is right this time but the kind is wrong: A has no codec of its own, so it can only
  // be declared as a unit variant, as the last line does.
  EXPECT_THROW(codec::external_union<U>("U", {codec::struct_variant("A")}), std::logic_error);
  EXPECT_NO_THROW(codec::external_union<U>("U", {codec::unit_variant("A")}));
}

}  // namespace
}  // namespace kov::protocol::example
