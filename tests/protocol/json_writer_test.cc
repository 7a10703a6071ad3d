// The compact writer's string escaping and integers.

#include "protocol/json_writer.h"

#include <gtest/gtest.h>

namespace kov::protocol {
namespace {

// Each string goes through the writer into a fresh buffer and the whole text is compared,
// surrounding quotes included, so a lost or doubled quote fails as surely as a wrong escape. The
// integer test appends several values to one buffer instead.
std::string str(std::string_view s) {
  std::string out;
  write_json_string(out, s);
  return out;
}

TEST(JsonWriter, EscapingTable) {
  EXPECT_EQ(str("\x22\x5c\x0a\x01\x7f\xc3\xa9"), "\"\\\"\\\\\\n\\u0001\x7f\xc3\xa9\"");
  EXPECT_EQ(str("\b\t\n\f\r"), R"("\b\t\n\f\r")");
  EXPECT_EQ(str("\x1b"), R"("\u001b")");
  EXPECT_EQ(str(std::string_view("\0", 1)), R"("\u0000")");
  EXPECT_EQ(str("\x0b\x1f\x0e"), R"("\u000b\u001f\u000e")");
  EXPECT_EQ(str("/"), R"("/")");
  EXPECT_EQ(str(""), R"("")");
  for (int b = 0; b < 256; ++b) {
    std::string in(1, static_cast<char>(b));
    std::string out = str(in);
    if (b == 0x22 || b == 0x5c || b < 0x20) {
      EXPECT_EQ(out[1], '\\') << b;
    } else {
      EXPECT_EQ(out, "\"" + in + "\"") << b;
    }
  }
}

TEST(JsonWriter, LongRunsAndEscapesAtEveryOffset) {
  for (std::size_t at = 0; at < 40; ++at) {
    std::string in(40, 'x');
    in[at] = '"';
    std::string expected = "\"" + std::string(at, 'x') + "\\\"" + std::string(39 - at, 'x') + "\"";
    EXPECT_EQ(str(in), expected) << at;
  }
  std::string high(40, '\xe9');
  EXPECT_EQ(str(high), "\"" + high + "\"");
}

TEST(JsonWriter, Integers) {
  std::string out;
  write_u64(out, 18446744073709551615u);
  out += ',';
  // The literal 9223372036854775808 does not fit a signed 64-bit type, so the minimum is reached
  // by subtracting one.
  write_i64(out, -9223372036854775807 - 1);
  out += ',';
  write_i64(out, 0);
  EXPECT_EQ(out, "18446744073709551615,-9223372036854775808,0");
}

}  // namespace
}  // namespace kov::protocol
