// The envelope carrying the real unions: member order, `operation_id`, the tag rules, and a
// payload error that ends decoding before the envelope's own checks.

#include "protocol/message.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/protocol/golden.h"

namespace kov::protocol::testing {
namespace {

// Decodes message envelopes from JSON text, writes them back and compares the outcome as one
// string. message_outcome folds both results into that string: `ok ` and the rewritten text, or
// `err ` and the text of a common::Error, while an exception of another type passes through it.
// The first test compares outcomes in full, the second only their beginning. The tests share no
// state.
std::string message_outcome(std::string_view body) {
  try {
    return "ok " + serialize_message(deserialize_message(body));
  } catch (const common::Error& e) {
    return "err " + e.message();
  }
}

// Input members may come in another order, but the output is written as `type`, `id`,
// `operation_id`, `payload`, with a null or absent `operation_id` left out. A response that lacks
// both `id` and the payload's `message` reports `message`, because the payload error comes first.
TEST(Message, Rows) {
  // In the array form the tag comes first and is not counted, so `["event"]` reports length 0. The
  // null in the request array fills the place of `operation_id`. An id is a u32, so 4294967296
  // (2^32) is the first value too large.
  std::vector<Row> rows = {
      {R"({"payload":{"Ping":{}},"id":7,"type":"request"})",
       R"(ok {"type":"request","id":7,"payload":{"Ping":{}}})"},
      {R"({"type":"request","id":7,"operation_id":null,"payload":{"Ping":{}}})",
       R"(ok {"type":"request","id":7,"payload":{"Ping":{}}})"},
      {R"({"type":"request","id":7,"operation_id":"a","payload":{"Ping":{}}})",
       R"(ok {"type":"request","id":7,"operation_id":"a","payload":{"Ping":{}}})"},
      {R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}}},"extra":1})",
       "err unknown field `extra`, expected `id` or `payload`"},
      {R"({"type":"response","id":1,"payload":{"Err":{"message":"m","code":"c","hint":5}}})",
       R"(ok {"type":"response","id":1,"payload":{"Err":{"code":"c","message":"m"}}})"},
      {R"({"type":"response","payload":{"Err":{"code":"c"}}})", "err missing field `message`"},
      {R"({"type":"response","payload":{"Ok":{"Pong":{}}}})", "err missing field `version`"},
      {R"({"type":"response","id":4294967296,"payload":{"Ok":{"Ack":{}}}})",
       "err invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"request","id":1,"payload":{"Ping":{"x":1}}})",
       "err unknown field `x`, there are no fields"},
      {R"({"type":"event","payload":{"FgOutput":{"data":"!"}}})",
       "err Invalid symbol 33, offset 0."},
      {R"(["event",{"ShuttingDown":{"reason":"x"}}])",
       R"(ok {"type":"event","payload":{"ShuttingDown":{"reason":"x"}}})"},
      {R"(["event"])",
       "err invalid length 0, expected struct variant Message::Event with 1 element"},
      {R"(["request",3,null,{"FgDetach":[]}])",
       R"(ok {"type":"request","id":3,"payload":{"FgDetach":{}}})"},
      {R"(["response",3,{"Ok":{"JobList":[]}}])",
       R"(ok {"type":"response","id":3,"payload":{"Ok":{"JobList":[]}}})"},
      {"{\"type\":\"event\",\"payload\":{\"OutputEof\":{\"id\":\"J1\"}}}\n",
       R"(ok {"type":"event","payload":{"OutputEof":{"id":"J1"}}})"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(message_outcome(row.input), row.expected) << "input: " << row.input;
  }
}

// Errors met while the text is read carry the reader's position after the fixed text.
TEST(Message, TagErrorsCarryThePosition) {
  std::vector<Row> rows = {
      {R"({"type":"event","type":"event","payload":{"ShuttingDown":{"reason":"x"}}})",
       "err duplicate field `type` at line 1 column "},
      {R"({"id":1,"payload":{"Ok":{"Ack":{}}}})", "err missing field `type` at line 1 column "},
      {R"({"type":"reply","id":1})",
       "err unknown variant `reply`, expected one of `request`, `response`, `event` at line 1 "
       "column "},
      {R"({"type":"Request"})",
       "err unknown variant `Request`, expected one of `request`, `response`, `event` at line 1 "
       "column "},
      {R"({"type":1})",
       "err invalid type: integer `1`, expected variant identifier at line 1 column "},
  };
  for (const Row& row : rows) {
    // The expected text stops before the column number, so only the start is compared. The second
    // call to message_outcome runs only when the check fails.
    EXPECT_TRUE(message_outcome(row.input).starts_with(row.expected))
        << "input: " << row.input << "\n  got: " << message_outcome(row.input);
  }
}

}  // namespace
}  // namespace kov::protocol::testing
