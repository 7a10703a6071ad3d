/*
 * Takes one request without an operation_id through its exact JSON text, its debug text, and
 * decoding from JSON whose members arrive in a different order.
 */
#include <gtest/gtest.h>

#include "tests/protocol/example_types.h"

namespace kov::protocol::example {
namespace {

TEST(CodecSmoke, RoundTrip) {
  Message m = Request{7, std::nullopt, req::Ping{}};
  EXPECT_EQ(serialize_message(m), R"({"type":"request","id":7,"payload":{"Ping":{}}})");
  EXPECT_EQ(debug_message(m), "Request { id: 7, operation_id: None, payload: Ping }");
  Message back = deserialize_message(R"({"payload":{"Ping":{}},"id":7,"type":"request"})");
  EXPECT_EQ(back, m);
}

}  // namespace
}  // namespace kov::protocol::example
