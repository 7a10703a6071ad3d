// Golden table of the envelope on the test-only payload unions.

#include <gtest/gtest.h>

#include "common/error.h"
#include "tests/protocol/example_types.h"
#include "tests/protocol/golden.h"

namespace kov::protocol::example {
namespace {

// Reduces a decode to one comparable string. Success is encoded again, so the rows also pin the
// normalised form: a null operation_id or an ignored member is gone from the "ok" text. Only
// common::Error becomes an "err" row; another exception type would escape and fail the test.
std::string outcome(std::string_view body) {
  try {
    return "ok " + serialize_message(deserialize_message(body));
  } catch (const common::Error& e) {
    return "err " + e.message();
  }
}

// The trace carries the input text, so a mismatch names the row that caused it; EXPECT_EQ lets the
// remaining rows still run.
void check(const std::vector<testing::Row>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(outcome(row.input), row.expected);
  }
}

// Starts from built values, not parsed text, to fix the member order: type first, then id,
// operation_id and payload where the message has them. An unset operation_id is omitted, not
// written as null.
TEST(Envelope, Encoding) {
  EXPECT_EQ(serialize_message(Message{Request{7, std::nullopt, req::Ping{}}}),
            R"({"type":"request","id":7,"payload":{"Ping":{}}})");
  EXPECT_EQ(serialize_message(Message{Request{7, "a", req::Ping{}}}),
            R"({"type":"request","id":7,"operation_id":"a","payload":{"Ping":{}}})");
  EXPECT_EQ(serialize_message(Message{Response{1, OkPayload{ok::Ack{}}}}),
            R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}}}})");
  EXPECT_EQ(serialize_message(Message{Response{1, ResponseError{"c", "m"}}}),
            R"({"type":"response","id":1,"payload":{"Err":{"code":"c","message":"m"}}})");
  EXPECT_EQ(serialize_message(Message{Event{ev::ShuttingDown{"x"}}}),
            R"({"type":"event","payload":{"ShuttingDown":{"reason":"x"}}})");
}

// Covers finding the type tag, which may come after the other members. Failures here carry a line
// and column, pointing at the last character of the offending token: in {"type":"reply","id":1}
// the closing quote of "reply" is column 15. When the tag is missing, the column is that of the
// closing bracket. Tag names are case-sensitive, so "Request" is refused.
TEST(Envelope, TagScan) {
  check({
      {R"({"payload":{"Ping":{}},"id":7,"type":"request"})",
       R"(ok {"type":"request","id":7,"payload":{"Ping":{}}})"},
      {R"({"type":"event","type":"event","payload":{"ShuttingDown":{"reason":"x"}}})",
       "err duplicate field `type` at line 1 column 22"},
      {R"({"id":1,"payload":{"Ok":{"Ack":{}}}})", "err missing field `type` at line 1 column 36"},
      {R"({"type":"reply","id":1})",
       "err unknown variant `reply`, expected one of `request`, `response`, `event` at line 1 "
       "column 15"},
      {R"({"type":1})",
       "err invalid type: integer `1`, expected variant identifier at line 1 "
       "column 9"},
      {R"({"type":"Request"})",
       "err unknown variant `Request`, expected one of `request`, `response`, `event` at line 1 "
       "column 17"},
      {R"({"type":null})",
       "err invalid type: null, expected variant identifier at line 1 "
       "column 12"},
      {R"("request")",
       "err invalid type: string \"request\", expected internally tagged enum Message at line 1 "
       "column 9"},
      {"null",
       "err invalid type: null, expected internally tagged enum Message at line 1 column 4"},
      {"12",
       "err invalid type: integer `12`, expected internally tagged enum Message at line 1 "
       "column 2"},
      {"[]", "err missing field `type` at line 1 column 2"},
      {"", "err EOF while parsing a value at line 1 column 0"},
      {"{}", "err missing field `type` at line 1 column 2"},
  });
}

// Covers the members other than the tag. Their errors carry no line or column, unlike those of the
// tag scan; the trailing-characters row still has a position because it concerns the text after
// the envelope.
TEST(Envelope, HeldBackMembers) {
  // The rows also fix which error wins. A bad payload is reported before a missing id, an unknown
  // or repeated member before a missing payload, and a missing id before a missing payload. A null
  // operation_id still counts as present, so a second one is a duplicate. For the id range,
  // 4294967296 is 2^32, one more than a u32 can hold.
  check({
      {R"({"type":"request","id":7,"operation_id":null,"payload":{"Ping":{}}})",
       R"(ok {"type":"request","id":7,"payload":{"Ping":{}}})"},
      {R"({"type":"request","id":7,"operation_id":"a","payload":{"Ping":{}}})",
       R"(ok {"type":"request","id":7,"operation_id":"a","payload":{"Ping":{}}})"},
      {R"({"type":"request","id":7,"operation_id":null,"operation_id":"a","payload":{"Ping":{}}})",
       "err duplicate field `operation_id`"},
      {R"({"type":"request","id":7,"operation_id":5,"payload":{"Ping":{}}})",
       "err invalid type: integer `5`, expected a string"},
      {R"({"type":"request","id":7,"x":1})",
       "err unknown field `x`, expected one of `id`, `operation_id`, `payload`"},
      {R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}}},"extra":1})",
       "err unknown field `extra`, expected `id` or `payload`"},
      {R"({"type":"event","id":1})", "err unknown field `id`, expected `payload`"},
      {R"({"type":"response","id":1,"payload":{"Err":{"message":"m","code":"c","hint":5}}})",
       R"(ok {"type":"response","id":1,"payload":{"Err":{"code":"c","message":"m"}}})"},
      {R"({"type":"response","payload":{"Err":{"code":"c"}}})", "err missing field `message`"},
      {R"({"type":"response","payload":{"Ok":{"Ack":{}}}})", "err missing field `id`"},
      {R"({"type":"response","id":1})", "err missing field `payload`"},
      {R"({"type":"response"})", "err missing field `id`"},
      {R"({"type":"request","id":1,"id":1})", "err duplicate field `id`"},
      {R"({"type":"response","id":4294967296,"payload":{"Ok":{"Ack":{}}}})",
       "err invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"response","id":-1,"payload":{"Ok":{"Ack":{}}}})",
       "err invalid value: integer `-1`, expected u32"},
      {R"({"type":"response","id":"1","payload":{"Ok":{"Ack":{}}}})",
       R"(err invalid type: string "1", expected u32)"},
      {R"({"type":"response","id":1.0,"payload":{"Ok":{"Ack":{}}}})",
       "err invalid type: floating point `1.0`, expected u32"},
      {R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}}}} x)",
       "err trailing characters at line 1 column 56"},
  });
}

// A message may also be an array: the tag first, then the fields by position. Counts in the errors
// leave the tag out, so ["event"] has length 0.
TEST(Envelope, ArrayForm) {
  // Too short and too long are worded differently. ["request",7] reports length 2 although one
  // element follows the tag: operation_id may be absent, so the first element really missed is
  // payload, at index 2. With too many elements the figure is the full count after the tag, so
  // four after "request" gives length 4. Null in the operation_id position means none.
  check({
      {R"(["event",{"ShuttingDown":{"reason":"x"}}])",
       R"(ok {"type":"event","payload":{"ShuttingDown":{"reason":"x"}}})"},
      {R"(["event"])",
       "err invalid length 0, expected struct variant Message::Event with 1 element"},
      {R"(["event",{"ShuttingDown":{"reason":"x"}},1])",
       "err invalid length 2, expected 1 element in sequence"},
      {R"(["request",7])",
       "err invalid length 2, expected struct variant Message::Request with 3 elements"},
      {R"(["request"])",
       "err invalid length 0, expected struct variant Message::Request with 3 elements"},
      {R"(["request",7,null,{"Ping":{}}])",
       R"(ok {"type":"request","id":7,"payload":{"Ping":{}}})"},
      {R"(["request",7,"o",{"Ping":{}}])",
       R"(ok {"type":"request","id":7,"operation_id":"o","payload":{"Ping":{}}})"},
      {R"(["request",7,null,{"Ping":{}},1])",
       "err invalid length 4, expected 3 elements in sequence"},
      {R"(["response",1])",
       "err invalid length 1, expected struct variant Message::Response with 2 elements"},
      {R"(["response",1,{"Ok":{"Ack":{}}}])",
       R"(ok {"type":"response","id":1,"payload":{"Ok":{"Ack":{}}}})"},
      {R"([1,2])", "err invalid type: integer `1`, expected variant identifier at line 1 column 2"},
  });
}

// An external union is written as a map with exactly one key, so an empty map and a two-key map
// fail alike. A bare string is read as a variant without data, which neither Ok nor Err accepts;
// an unknown name is refused before that matters.
TEST(Envelope, ResponsePayload) {
  // Err takes either a map or a two-element array of code and message. In the map, unknown members
  // are skipped whatever their value, and a repeated message is reported ahead of the missing
  // code. The last row's wording comes from the union inside Ok, which wants a string or map of
  // its own.
  check({
      {R"({"type":"response","id":1,"payload":"Ok"})",
       "err invalid type: unit variant, expected newtype variant"},
      {R"({"type":"response","id":1,"payload":"Err"})",
       "err invalid type: unit variant, expected struct variant"},
      {R"({"type":"response","id":1,"payload":{}})",
       "err invalid value: map, expected map with a single key"},
      {R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}},"Err":{}}})",
       "err invalid value: map, expected map with a single key"},
      {R"({"type":"response","id":1,"payload":5})",
       "err invalid type: integer `5`, expected string or map"},
      {R"({"type":"response","id":1,"payload":{"ok":{}}})",
       "err unknown variant `ok`, expected `Ok` or `Err`"},
      {R"({"type":"response","id":1,"payload":"Fine"})",
       "err unknown variant `Fine`, expected `Ok` or `Err`"},
      {R"({"type":"response","id":1,"payload":{"Err":5}})",
       "err invalid type: integer `5`, expected struct variant"},
      {R"({"type":"response","id":1,"payload":{"Err":null}})",
       "err invalid type: null, expected struct variant"},
      {R"({"type":"response","id":1,"payload":{"Err":{"code":"a","code":"b"}}})",
       "err duplicate field `code`"},
      {R"({"type":"response","id":1,"payload":{"Err":{"message":"m","message":"m"}}})",
       "err duplicate field `message`"},
      {R"({"type":"response","id":1,"payload":{"Err":{}}})", "err missing field `code`"},
      {R"({"type":"response","id":1,"payload":{"Err":{"x":[[[1]]]}}})", "err missing field `code`"},
      {R"({"type":"response","id":1,"payload":{"Err":["c","m"]}})",
       R"(ok {"type":"response","id":1,"payload":{"Err":{"code":"c","message":"m"}}})"},
      {R"({"type":"response","id":1,"payload":{"Err":["c"]}})",
       "err invalid length 1, expected struct variant ResponsePayload::Err with 2 elements"},
      {R"({"type":"response","id":1,"payload":{"Err":["c","m","x"]}})",
       "err invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"response","id":1,"payload":{"Err":[1,"m"]}})",
       "err invalid type: integer `1`, expected a string"},
      {R"({"type":"response","id":1,"payload":{"Ok":null}})",
       "err invalid type: null, expected string or map"},
  });
}

TEST(Envelope, Nesting) {
  // Puts the nested arrays under "x", a member Ack does not have, so the limit is shown to count
  // levels even inside a value that is then dropped. The depth must be at least 1, because 0 would
  // leave "x" without a value. The four closing braces match Ack, Ok, payload and the envelope.
  auto wrap = [](int depth) {
    std::string inner;
    for (int i = 0; i < depth; ++i) inner += '[';
    for (int i = 0; i < depth; ++i) inner += ']';
    return R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{"x":)" + inner + "}}}}";
  };
  // The envelope is level 1, payload 2, Ok 3, Ack 4: 123 more levels fit, 124 do not.
  EXPECT_EQ(outcome(wrap(123)), R"(ok {"type":"response","id":1,"payload":{"Ok":{"Ack":{}}}})");
  // The prefix "err recursion limit exceeded" is exactly 28 characters, so the comparison ignores
  // whatever follows it in the message.
  EXPECT_EQ(outcome(wrap(124)).substr(0, 28), "err recursion limit exceeded");
}

// Uses an ordinary literal so that \r, \n and \t are real whitespace characters; in a raw string
// they would be backslashes and letters. The newline after the closing brace is accepted, unlike
// the stray x in the trailing-characters row.
TEST(Envelope, Whitespace) {
  EXPECT_EQ(
      outcome(" {\"type\" : \"event\" ,\r\n\t\"payload\":{\"ShuttingDown\":{\"reason\":\"x\"}}}\n"),
      R"(ok {"type":"event","payload":{"ShuttingDown":{"reason":"x"}}})");
}

// Decodes a response payload from an already parsed JSON value, without an envelope around it. The
// result is checked through its debug text, which shows both the chosen variant and its fields.
TEST(Envelope, ResponsePayloadAlone) {
  json::Value v = json::read(R"({"Err":{"code":"busy","message":"try later"}})");
  auto p = deserialize_response_payload<ResponsePayload>(v);
  EXPECT_EQ(debug_response_payload(p), R"(Err { code: "busy", message: "try later" })");
}

}  // namespace
}  // namespace kov::protocol::example
