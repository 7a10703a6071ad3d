// Base64: encoding, canonical decoding and its four messages.

#include "protocol/base64.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace kov::protocol {
namespace {

// Returns the text with its JSON quotes, which is why the expected values below are raw strings
// with quotes inside.
std::string enc(std::string_view bytes) {
  std::string out;
  write_base64_string(out, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return out;
}

// Folds both outcomes into one string, "ok " with the bytes or "err " with the message, so that
// one table can hold both. An exception of another type is not caught and fails the test.
std::string dec(std::string_view text) {
  try {
    auto bytes = base64_decode(text);
    return "ok " + std::string(bytes.begin(), bytes.end());
  } catch (const common::Error& e) {
    return "err " + e.message();
  }
}

TEST(Base64, Encode) {
  EXPECT_EQ(enc(""), R"("")");
  EXPECT_EQ(enc("hi"), R"("aGk=")");
  EXPECT_EQ(enc("h"), R"("aA==")");
  EXPECT_EQ(enc("hi!"), R"("aGkh")");
  EXPECT_EQ(enc("\xff\xfe\xfd"), R"("//79")");
  // These three bytes split into four groups of 111110, which is 62, the "+" of the standard
  // alphabet; the row above covers "/".
  EXPECT_EQ(enc("\xfb\xef\xbe"), R"("++++")");
  EXPECT_EQ(enc("foobar"), R"("Zm9vYmFy")");
}

TEST(Base64, Decode) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  // Decoding is canonical: bits that carry no data must be zero. In "aGl=" the "l" is 37, or
  // 100101, and its two low bits are unused, so it is refused where "k", 100100, passes. In "aB=="
  // four low bits are unused and "B" is 000001. A bad symbol is reported before a bad length:
  // "aGk=a" has five characters, yet the message is about the "=" at offset 3.
  const Row rows[] = {
      {"", "ok "},
      {"aGk=", "ok hi"},
      {"aA==", "ok h"},
      {"aGkh", "ok hi!"},
      {"Zm9vYmFy", "ok foobar"},
      {"Zm9vYmE=", "ok fooba"},
      {"aGk", "err Invalid padding"},
      {"aA", "err Invalid padding"},
      {"aA=", "err Invalid padding"},
      {"Zm9vYmE", "err Invalid padding"},
      {"aGk=\n", "err Invalid symbol 10, offset 4."},
      {"aGk=\r\n", "err Invalid symbol 61, offset 3."},  // "=" inside the body
      {"aGkh\r\n", "err Invalid symbol 13, offset 4."},
      {"a", "err Invalid input length: 1"},
      {"aGk=a", "err Invalid symbol 61, offset 3."},
      {"aGkha", "err Invalid input length: 5"},
      {"Zm9vY", "err Invalid input length: 5"},
      {"aGl=", "err Invalid last symbol 108, offset 2."},
      {"aB==", "err Invalid last symbol 66, offset 1."},
      {"aGk=aGk=", "err Invalid symbol 61, offset 3."},
      {"aG=k", "err Invalid symbol 61, offset 2."},
      {"====", "err Invalid symbol 61, offset 0."},
      {"a===", "err Invalid symbol 61, offset 1."},
      {"aGk==", "err Invalid symbol 61, offset 3."},
      {"aGk-", "err Invalid symbol 45, offset 3."},
      {"aG_k", "err Invalid symbol 95, offset 2."},
      {" aGk=", "err Invalid symbol 32, offset 0."},
      {"Zm9v YmFy", "err Invalid symbol 32, offset 4."},
      {"Zm9vYmFy\xc3\xa9", "err Invalid symbol 195, offset 8."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(dec(row.input), row.expected);
  }
}

TEST(Base64, RoundTripAllLengths) {
  // Grows by one byte after each check, so the lengths run from 0 to 299 and meet each padding
  // case many times.
  std::string bytes;
  for (int n = 0; n < 300; ++n) {
    std::string text;
    base64_encode(text, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    auto back = base64_decode(text);
    EXPECT_EQ(std::string(back.begin(), back.end()), bytes);
    // The factor 37 is odd, so 256 steps in a row give all 256 byte values.
    bytes += static_cast<char>(n * 37 + 11);
  }
}

TEST(Base64, DeserializeValue) {
  json::Value v = json::Value::make_uint(3);
  try {
    // A value that is not a string is refused for its type before any decoding is tried.
    deserialize_base64_bytes(v);
    FAIL();
  } catch (const common::Error& e) {
    EXPECT_EQ(e.message(), "invalid type: integer `3`, expected a string");
  }
  v = json::Value::make_string("aGk=");
  auto b = deserialize_base64_bytes(v);
  EXPECT_EQ(std::string(b.begin(), b.end()), "hi");
}

}  // namespace
}  // namespace kov::protocol
