// The JSON reader: syntax, number classes, strings, whitespace, nesting budget, positions.

#include "protocol/json_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/error.h"
#include "protocol/decode_error.h"

namespace kov::protocol::json {
namespace {

// Fixes the exact behaviour of the JSON reader, down to the line and column in its error texts.
// read_error() and describe() run read() and turn the result or the exception into a string, so
// that most tests are tables of an input and its expected text. Other tests look into the Value
// itself, read strings in place with read_string_at(), or scan tagged messages with read_tagged().
// Columns count bytes from 1 and a newline starts the next line at column 0, which is how the
// expected positions can be worked out by hand.
std::string read_error(std::string_view text) {
  try {
    read(text);
    return "ok";
  } catch (const common::Error& e) {
    return e.message();
  }
}

// A short description of the value: type and content.
std::string describe(std::string_view text) {
  try {
    Value v = read(text);
    // A string is given as its decoded bytes, so rows can check them directly. Other types use the
    // wording that also appears in "invalid type" errors, such as integer `1`.
    if (v.type == Type::string) return "string " + v.string;
    return content_unexpected(v);
  } catch (const common::Error& e) {
    return "err " + e.message();
  }
}

TEST(JsonReader, NumberClasses) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  // Integers up to 2^64 - 1 and down to -2^63 stay exact, and those outside become doubles. -0 is
  // a double too, since an integer would lose the sign. Too small a number becomes a zero with its
  // sign, but too large a one is an error. A malformed number is reported at the byte that breaks
  // it, as column 2 for 01, and a cut one at the last byte read.
  const Row rows[] = {
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {"-1", "integer `-1`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
      {"-0", "floating point `-0.0`"},
      {"0.0", "floating point `0.0`"},
      {"1.0", "floating point `1.0`"},
      {"1e0", "floating point `1.0`"},
      {"1E+2", "floating point `100.0`"},
      {"1.5e-3", "floating point `0.0015`"},
      {"0.1", "floating point `0.1`"},
      {"123456.789", "floating point `123456.789`"},
      {"1e-400", "floating point `0.0`"},
      {"-1e-400", "floating point `-0.0`"},
      {"1e400", "err number out of range at line 1 column 5"},
      {"-1e400", "err number out of range at line 1 column 6"},
      {"01", "err invalid number at line 1 column 2"},
      {"-", "err EOF while parsing a value at line 1 column 1"},
      {"-a", "err invalid number at line 1 column 2"},
      {"1.", "err EOF while parsing a value at line 1 column 2"},
      {"1.e5", "err invalid number at line 1 column 3"},
      {"1e", "err EOF while parsing a value at line 1 column 2"},
      {"+1", "err expected value at line 1 column 1"},
      {".5", "err expected value at line 1 column 1"},
      {"1 2", "err trailing characters at line 1 column 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(describe(row.input), row.expected);
  }
}

TEST(JsonReader, Strings) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  const Row rows[] = {
      {R"("abc")", "string abc"},
      {R"("a\"b\\c\/d")", "string a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "string \b\f\n\r\t"},
      {R"("\u0041\u00e9\u4E2D")", "string A\xc3\xa9\xe4\xb8\xad"},
      {R"("\ud83d\ude00")", "string \xf0\x9f\x98\x80"},
      {R"("\u0000")", std::string_view("string \0", 8)},
      {"\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"",
       "string \xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
      {R"("\ud83d")", "err unexpected end of hex escape at line 1 column 8"},
      {R"("\ud83dx")", "err unexpected end of hex escape at line 1 column 8"},
      {R"("\ud83d\u0041")", "err lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ude00")", "err lone trailing surrogate in hex escape at line 1 column 7"},
      {R"("\x")", "err invalid escape at line 1 column 3"},
      {R"("\u12")", "err invalid escape at line 1 column 6"},
      {R"("\U0041")", "err invalid escape at line 1 column 3"},
      {"\"a\nb\"",
       "err control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"a\tb\"",
       "err control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\x7f\"", "string \x7f"},
      {"\"\xc0\x80\"", "err invalid UTF-8 in string at line 1 column 2"},          // overlong
      {"\"\xe0\x80\x80\"", "err invalid UTF-8 in string at line 1 column 3"},      // overlong
      {"\"\xed\xa0\x80\"", "err invalid UTF-8 in string at line 1 column 3"},      // surrogate
      {"\"\xf4\x90\x80\x80\"", "err invalid UTF-8 in string at line 1 column 3"},  // > U+10FFFF
      {"\"\xf5\x80\x80\x80\"", "err invalid UTF-8 in string at line 1 column 2"},
      {"\"\x80\"", "err invalid UTF-8 in string at line 1 column 2"},
      {"\"\xc3\"", "err invalid UTF-8 in string at line 1 column 3"},
      {"\"\xc3", "err EOF while parsing a string at line 1 column 2"},
      {"\"abc", "err EOF while parsing a string at line 1 column 4"},
      {"\"0123456789abcdef0123456789abcdef\xff\"",
       "err invalid UTF-8 in string at line 1 column 34"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(describe(row.input), row.expected);
  }
}

TEST(JsonReader, LongStringsTakeTheFastPath) {
  std::string text(1000, 'a');
  // One escape and one two-byte character are set far inside long plain runs, so the reader has to
  // leave the run, handle them and take up the run again with nothing lost or doubled.
  text[500] = '\\';
  text[501] = 'n';
  text[700] = '\xc3';
  text[701] = '\xa9';
  Value v = read("\"" + text + "\"");
  std::string expected = text;
  // The two raw bytes at 500 become one, so the expected text has 999 bytes and what follows moves
  // down by one.
  expected.replace(500, 2, "\n");
  EXPECT_EQ(v.string, expected);
}

// Escapes at every place of a block and near the end of the text, several to a block, the
// letter of one in the next block, other bytes between them: read whole and in place, the text
// must come out the same.
TEST(JsonReader, EscapesAtEveryPlaceOfABlock) {
  struct Piece {
    std::string raw;
    std::string decoded;
  };
  // The raw two-byte character is no escape but must pass through unchanged, and the last piece is
  // two escapes in a row.
  const std::vector<Piece> pieces = {{R"(\n)", "\n"},          {R"(\\)", "\\"},
                                     {R"(\")", "\""},          {R"(\u00e9)", "\xc3\xa9"},
                                     {"\xc3\xa9", "\xc3\xa9"}, {R"(\t\/)", "\t/"}};
  // Shared by the 9600 reads in place, so text left from an earlier string must not show up in a
  // later one.
  DecodeBuffer buffer;
  for (const Piece& piece : pieces) {
    // Forty values cover each offset in a 32-byte block and some of the next. The run after the
    // pieces does the same for the distance to the end of the text, where a full block can no
    // longer be loaded.
    for (std::size_t before = 0; before < 40; ++before) {
      for (std::size_t after = 0; after < 40; ++after) {
        // The piece comes once alone and then twice in a row, so one string has escapes with a
        // byte between them and escapes that touch.
        std::string raw = std::string(before, 'a') + piece.raw + "b" + piece.raw + piece.raw +
                          std::string(after, 'c');
        std::string decoded = std::string(before, 'a') + piece.decoded + "b" + piece.decoded +
                              piece.decoded + std::string(after, 'c');
        SCOPED_TRACE(raw);
        EXPECT_EQ(read("\"" + raw + "\"").string, decoded);
        // In memory of its exact size, so that AddressSanitizer sees a read past its end.
        const std::string quoted = "\"" + raw + "\"";
        const std::unique_ptr<char[]> exact(new char[quoted.size()]);
        std::memcpy(exact.get(), quoted.data(), quoted.size());
        const StringRead in_place =
            read_string_at(std::string_view(exact.get(), quoted.size()), 1, buffer);
        EXPECT_EQ(in_place.value, decoded);
        // Both results matter: a caller continues parsing at end, so a right value with a wrong
        // end would still break the rest of the document.
        EXPECT_EQ(in_place.end, quoted.size());
      }
    }
  }
}

TEST(JsonReader, Syntax) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  // What the text for a cut document says depends on what was expected next: after [ a value,
  // after [1 the rest of the list. A trailing comma is reported at the bracket after it, column 4
  // in [1,]. Form feed and the no-break space are not JSON whitespace. A repeated member name is
  // no syntax error, so the last row passes.
  const Row rows[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \t\r\n null \t\r\n", "ok"},
      {"\fnull", "expected value at line 1 column 1"},
      {"\xc2\xa0null", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"True", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{a:1}", "key must be a string at line 1 column 2"},
      {"{1:1}", "key must be a string at line 1 column 2"},
      {"[", "EOF while parsing a value at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{}x", "trailing characters at line 1 column 3"},
      {"{}\n\nx", "trailing characters at line 3 column 1"},
      {"{} ", "ok"},
      {"{}\n", "ok"},
      {"[]", "ok"},
      {"{\"a\":1,\"a\":2}", "ok"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(read_error(row.input), row.expected);
  }
}

// The reader keeps repeated names as separate members in the order of the text, so that the code
// using the object can decide what a repeat means. read_tagged() refuses one for the tag.
TEST(JsonReader, ObjectsKeepOrderAndRepeats) {
  Value v = read(R"({"b":1,"a":2,"b":3})");
  ASSERT_EQ(v.type, Type::object);
  ASSERT_EQ(v.object.size(), 3u);
  EXPECT_EQ(v.object[0].name, "b");
  EXPECT_EQ(v.object[1].name, "a");
  EXPECT_EQ(v.object[2].name, "b");
  EXPECT_EQ(v.object[2].value.uint, 3u);
}

TEST(JsonValue, CopyAndMove) {
  Value v = read(R"({"a":[1,-2,3.5,"s",true,null,{"b":{}}]})");
  // The copy is checked through an object, an array and scalars of several types, as each kind of
  // content has to be carried over.
  Value copy = v;
  EXPECT_EQ(copy.object[0].value.array[3].string, "s");
  EXPECT_EQ(copy.object[0].value.array[1].negint, -2);
  EXPECT_EQ(copy.object[0].value.array[2].floating, 3.5);
  EXPECT_TRUE(copy.object[0].value.array[4].boolean);
  Value moved = std::move(copy);
  EXPECT_EQ(moved.object.size(), 1u);
  // Taking a part of a value into the value itself.
  moved = std::move(moved.object[0].value);
  ASSERT_EQ(moved.type, Type::array);
  EXPECT_EQ(moved.array.size(), 7u);
  // The source is an element of the array that the assignment replaces, so it must be taken out
  // before the old contents are released. Otherwise the assignment would read freed memory.
  moved = moved.array[3];
  EXPECT_EQ(moved.type, Type::string);
  EXPECT_EQ(moved.string, "s");
  // Goes from a string to a number in the same object, and the reset below goes back to null.
  moved = Value::make_uint(5);
  EXPECT_EQ(moved.uint, 5u);
  moved.reset();
  EXPECT_EQ(moved.type, Type::null);
}

// Wraps inner in depth arrays: nested(2, "1") gives [[1]].
std::string nested(int depth, std::string_view inner = "") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += '[';
  s += inner;
  for (int i = 0; i < depth; ++i) s += ']';
  return s;
}

// At most 127 containers may be open at once, and the 128th is refused at its opening bracket. The
// input with 100000 brackets fails at the same column 128, so the depth of the input does not
// decide how far the reader descends.
TEST(JsonReader, NestingBudget) {
  EXPECT_EQ(read_error(nested(127)), "ok");
  EXPECT_EQ(read_error(nested(128)), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(read_error(nested(100000)), "recursion limit exceeded at line 1 column 128");
  // Inside a member that a lenient decoder would skip, the budget holds all the same.
  std::string obj = "{\"skip\":" + nested(126) + "}";
  EXPECT_EQ(read_error(obj), "ok");
  obj = "{\"skip\":" + nested(127) + "}";
  // The text before the arrays has 8 bytes and the 127th array is the 128th container, hence
  // column 8 + 127 = 135.
  EXPECT_EQ(read_error(obj), "recursion limit exceeded at line 1 column 135");
  std::string objs;
  // Objects count against the same budget as arrays.
  for (int i = 0; i < 127; ++i) objs += "{\"a\":";
  objs += "1";
  for (int i = 0; i < 127; ++i) objs += "}";
  EXPECT_EQ(read_error(objs), "ok");
}

TEST(JsonReader, TaggedScan) {
  // The order matters: the variant reported is the index in this list, so event is 2.
  const std::vector<std::string_view> names = {"request", "response", "event"};
  auto outcome = [&](std::string_view text) -> std::string {
    try {
      TaggedRead r = read_tagged(text, "type", "Message", names);
      // The tag is not among the counted parts. In the object form it may stand between other
      // members, and in the array form it is the first element.
      return "variant " + std::to_string(r.variant) + (r.array_form ? " array " : " object ") +
             std::to_string(r.array_form ? r.elements.size() : r.members.size());
    } catch (const common::Error& e) {
      return e.message();
    }
  };
  EXPECT_EQ(outcome(R"({"a":1,"type":"event","b":2})"), "variant 2 object 2");
  EXPECT_EQ(outcome(R"(["response",1,2])"), "variant 1 array 2");
  // The second tag is refused as soon as its name has been read, at the closing quote in column
  // 22, before its value.
  EXPECT_EQ(outcome(R"({"type":"event","type":"event"})"),
            "duplicate field `type` at line 1 column 22");
  // The unknown tag is reported although the text after it is cut short, because the tag is
  // checked when it is met and not after the whole document.
  EXPECT_EQ(outcome(R"({"type":"reply","x":[)"),
            "unknown variant `reply`, expected one of `request`, `response`, `event` at line 1 "
            "column 15");
  EXPECT_EQ(outcome(R"({"type":1})"),
            "invalid type: integer `1`, expected variant identifier at "
            "line 1 column 9");
  EXPECT_EQ(outcome("{\n\"id\":1}"), "missing field `type` at line 2 column 7");
  EXPECT_EQ(outcome("[]"), "missing field `type` at line 1 column 2");
  EXPECT_EQ(outcome("[1]"),
            "invalid type: integer `1`, expected variant identifier at line 1 "
            "column 2");
  EXPECT_EQ(outcome(R"("request")"),
            "invalid type: string \"request\", expected internally tagged enum Message at line 1 "
            "column 9");
  EXPECT_EQ(outcome("null"),
            "invalid type: null, expected internally tagged enum Message at "
            "line 1 column 4");
  // The scan also covers what follows the message: other text is refused, while the newline in the
  // next case is accepted.
  EXPECT_EQ(outcome(R"({"type":"event"} x)"), "trailing characters at line 1 column 18");
  EXPECT_EQ(outcome(R"({"type":"event"})"
                    "\n"),
            "variant 2 object 0");
  EXPECT_EQ(outcome(""), "EOF while parsing a value at line 1 column 0");
  // The payload comes before the tag, so it is read while the variant is still unknown, and the
  // nesting budget holds there too. The refused bracket is at column 11 + 127 = 138.
  EXPECT_EQ(outcome(R"({"payload":)" + nested(126) + R"(,"type":"event"})"), "variant 2 object 1");
  EXPECT_EQ(outcome(R"({"payload":)" + nested(127) + R"(,"type":"event"})"),
            "recursion limit exceeded at line 1 column 138");
}

}  // namespace
}  // namespace kov::protocol::json
