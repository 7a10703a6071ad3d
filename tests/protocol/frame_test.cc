// Frame helpers, and the decision to refuse oversized bodies on write.

#include "protocol/frame.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "tests/protocol/example_types.h"

namespace kov::protocol {
namespace {

// Pins down the framing of a message: a four-byte big-endian length, then the body, with a limit
// of 16777216 bytes that is itself still allowed. check() turns the length check into a string,
// "ok" or the error text, so that both outcomes compare alike. The tests go from prefix bytes and
// limits to framing a raw body and then a whole serialized message.
std::string check(std::uint64_t length) {
  try {
    check_frame_length(length);
    return "ok";
  } catch (const common::Error& e) {
    return e.message();
  }
}

TEST(Frame, LengthPrefix) {
  EXPECT_EQ(decode_length_prefix({0x00, 0xFF, 0xFF, 0xFF}), 16777215u);
  EXPECT_EQ(decode_length_prefix({0x01, 0x00, 0x00, 0x00}), 16777216u);
  EXPECT_EQ(decode_length_prefix({0x01, 0x00, 0x00, 0x01}), 16777217u);
  EXPECT_EQ(encode_length_prefix(0x01020304), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(check(16777215), "ok");
  EXPECT_EQ(check(16777216), "ok");
  EXPECT_EQ(check(16777217), "message too large: 16777217 bytes (max 16777216)");
  EXPECT_EQ(check(4294967295u), "message too large: 4294967295 bytes (max 16777216)");
  EXPECT_EQ(check(0), "ok");
}

TEST(Frame, Texts) {
  EXPECT_EQ(kEncodeRequest, "encode request");
  EXPECT_EQ(kWriteToSocket, "write to socket");
  EXPECT_EQ(kReadLengthPrefix, "read length prefix");
  EXPECT_EQ(kReadMessageBody, "read message body");
  EXPECT_EQ(kDeserializeMessage, "deserialize message");
  EXPECT_EQ(kEarlyEof, "early eof");
  EXPECT_EQ(MAX_MESSAGE_BYTES, 16777216u);
}

TEST(Frame, Writing) {
  // The size 6 is given because the text starts with NUL bytes, where a plain C string would end.
  EXPECT_EQ(frame_body("{}"), std::string("\0\0\0\x02{}", 6));
  std::string body(MAX_MESSAGE_BYTES, 'x');
  EXPECT_EQ(frame_body(body).size(), MAX_MESSAGE_BYTES + 4u);
  body += 'x';
  try {
    frame_body(body);
    FAIL();
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "message too large: 16777217 bytes (max 16777216)");
  }
}

TEST(Frame, EncodeMessageFrame) {
  using namespace example;
  Message m = Event{ev::ShuttingDown{"x"}};
  std::string frame = encode_message_frame(m);
  std::string body = serialize_message(m);
  EXPECT_EQ(frame.substr(4), body);
  // The last prefix byte can stand for the whole size because this body is shorter than 256 bytes.
  EXPECT_EQ(static_cast<unsigned char>(frame[3]), body.size());
  m = Event{ev::ShuttingDown{std::string(MAX_MESSAGE_BYTES, 'r')}};
  try {
    encode_message_frame(m);
    FAIL();
  } catch (const common::Error& e) {
    // The context comes first, then the cause. The JSON around the reason takes 57 bytes, so the
    // body has 16777216 + 57 = 16777273.
    ASSERT_EQ(e.messages().size(), 2u);
    EXPECT_EQ(e.messages()[0], "encode request");
    EXPECT_EQ(e.messages()[1], "message too large: " + std::to_string(MAX_MESSAGE_BYTES + 57) +
                                   " bytes (max 16777216)");
  }
}

// A length of 0 passes check_frame_length, so an empty body is refused later, by the JSON reader.
TEST(Frame, EmptyBodyFailsInDeserialize) {
  try {
    example::deserialize_message("");
    FAIL();
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "EOF while parsing a value at line 1 column 0");
  }
}

}  // namespace
}  // namespace kov::protocol
