/*
 * Pins the exact bytes of the JSON text helpers: string escaping first, then the indented writer
 * with its field helpers. The writer appends to a string owned by the caller, so the tests can
 * look at the text at any point, even after a field has failed halfway.
 */
#include "client/commands/json_output.h"

#include <gtest/gtest.h>

#include "tests/client/test_support.h"

namespace kov::client {
namespace {

TEST(WriteJsonEscapedStr, EscapesOnlyWhatJsonNeeds) {
  // The control-character case passes its length, since the leading zero byte would otherwise end
  // the string. 0x7f and UTF-8 sequences come out unescaped.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain/slash", "\"plain/slash\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},
  };
  for (const auto& [text, json] : cases) {
    std::string out;
    write_json_escaped_str(out, text);
    EXPECT_EQ(out, json);
  }
}

TEST(PrettyJsonWriter, IndentsTwoSpacesPerLevel) {
  std::string out;
  PrettyJsonWriter w(out);
  w.begin_object();
  write_json_schema_version(w, 1);
  write_json_optional_string_field(w, "none", std::nullopt);
  write_json_optional_string_field(w, "some", "x");
  w.member_key("empty");
  // An array closed with nothing in it stays on one line as [], without the line break and indent
  // that a first element brings.
  w.begin_array();
  w.end_array();
  w.member_key("list");
  w.begin_array();
  w.begin_object();
  write_json_bool_field(w, "a", true);
  write_json_object_end(w);
  w.begin_object();
  write_json_bool_field(w, "b", false);
  write_json_object_end(w);
  w.end_array();
  write_json_object_end(w);
  EXPECT_EQ(out,
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"none\": null,\n"
            "  \"some\": \"x\",\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    {\n"
            "      \"a\": true\n"
            "    },\n"
            "    {\n"
            "      \"b\": false\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(PrettyJsonWriter, PathThatIsNotTextFailsAfterItsKey) {
  std::string out;
  PrettyJsonWriter w(out);
  w.begin_object();
  write_json_path_field(w, "ok", "/a/b");
  testing::expect_error([&] { write_json_path_field(w, "bad", "/a/\xff"); },
                        {"path contains invalid UTF-8 characters"});
  // The key is already in the text when the path is rejected, so the string ends after "bad": and
  // is not valid JSON. A caller has to drop it after such an error.
  EXPECT_EQ(out, "{\n  \"ok\": \"/a/b\",\n  \"bad\": ");
}

}  // namespace
}  // namespace kov::client
