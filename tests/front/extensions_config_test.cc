/*
 * Feeds small TOML texts to read_extensions_config and compares the decoded value or the error
 * text. decode parses a text and hands over the "extensions" node together with the source, which
 * the errors quote. decode_error turns a thrown Error into its text, and message_of strips the
 * location from that. The first two tests run tables of accepted and refused inputs; the last
 * compares whole error texts, with the quoted line and its carets.
 */
#include "front/extensions_config.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"

namespace kov::front {
namespace {

ExtensionsConfig decode(const std::string& text) {
  toml::table root = toml::parse(text);
  // get returns a null pointer when the text has no such key, so the empty text and the one with
  // only [transport] check that this gives the defaults.
  return read_extensions_config(root.get("extensions"), text);
}

// The error text of decoding `text`; empty when it decodes.
std::string decode_error(const std::string& text) {
  try {
    decode(text);
  } catch (const common::Error& error) {
    EXPECT_EQ(error.messages().size(), 1u);
    return error.message();
  }
  return "";
}

// The last line of a located error text: the message itself.
std::string message_of(const std::string& text) {
  // The text ends in a newline, which is dropped first so that rfind finds the one before the last
  // line: "a\nb\n" becomes "a\nb" and gives "b". An empty text stays empty, since size() - 1 wraps
  // to the largest size_t and substr clips it.
  std::string body = text.substr(0, text.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

ExtensionCommand entry(std::string program, std::optional<std::string> description = {}) {
  return ExtensionCommand{std::move(program), std::move(description)};
}

TEST(ExtensionsConfig, DecodesEveryForm) {
  struct Case {
    std::string text;
    ExtensionsConfig expected;
  };
  // Both structs can be written as a table or as an array with the fields by position: path_lookup
  // then commands, program then description. Elements past the second are ignored, like the 3 and
  // 'more' here. Trailing ones may be left out if they have a default, so [] is fine for
  // extensions but not for a command, which needs its program.
  const Case cases[] = {
      {"", {}},
      {"[extensions]\n", {}},
      {"[transport]\nanything = [1, {x = 'y'}]\n", {}},
      {"[extensions]\npath_lookup = true\n", {true, {}}},
      {"[extensions]\npath_lookup = false\ncommands = {}\n", {false, {}}},
      {"[extensions.commands.deploy]\nprogram = 'kov-deploy'\ndescription = 'ships'\n",
       {false, {{"deploy", entry("kov-deploy", "ships")}}}},
      {"[extensions.commands]\nb = { program = '/opt/b tool' }\n\"A b\" = ['x', 'about', 3]\n",
       {false, {{"A b", entry("x", "about")}, {"b", entry("/opt/b tool")}}}},
      {"[extensions.commands]\none = ['only']\n", {false, {{"one", entry("only")}}}},
      {"extensions = []\n", {}},
      {"extensions = [true]\n", {true, {}}},
      {"extensions = [false, {a = {program = 'p'}}, 'more']\n", {false, {{"a", entry("p")}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Catching here reports the message under the case's own trace and lets the remaining cases
    // run.
    try {
      EXPECT_EQ(decode(c.text), c.expected);
    } catch (const common::Error& error) {
      ADD_FAILURE() << error.message();
    }
  }
}

TEST(ExtensionsConfig, RefusesWhatDoesNotFit) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Where a text holds two faults, the one whose key sorts first is reported, even if it is
  // written later: commands before zz, program before zz, a before b. Strings are quoted with
  // their escapes, so a newline inside a value cannot split the message, and message_of still gets
  // all of it. A float keeps its fraction, 2.0, which tells it from an integer.
  const Case cases[] = {
      {"extensions = 5\n", "invalid type: integer `5`, expected struct ExtensionsConfig"},
      {"extensions = 'x'\n", "invalid type: string \"x\", expected struct ExtensionsConfig"},
      {"[extensions]\npath_lookup = 'yes'\n", "invalid type: string \"yes\", expected a boolean"},
      {"[extensions]\npath_lookup = 1\n", "invalid type: integer `1`, expected a boolean"},
      {"[extensions]\npath_lookup = 1.5\n",
       "invalid type: floating point `1.5`, expected a boolean"},
      {"[extensions]\npath_lookup = 2.0\n",
       "invalid type: floating point `2.0`, expected a boolean"},
      {"[extensions]\npath_lookup = []\n", "invalid type: sequence, expected a boolean"},
      {"[extensions]\npath_lookup = 1979-05-27\n",
       "invalid type: date `1979-05-27`, expected a boolean"},
      {"[extensions]\ncommands = []\n", "invalid type: sequence, expected a map"},
      {"[extensions]\ncommands = true\n", "invalid type: boolean `true`, expected a map"},
      {"[extensions]\naa = 1\n", "unknown field `aa`, expected `path_lookup` or `commands`"},
      {"[extensions]\nzz = 1\ncommands = 5\n", "invalid type: integer `5`, expected a map"},
      {"[extensions]\nPath_lookup = true\n",
       "unknown field `Path_lookup`, expected `path_lookup` or `commands`"},
      {"extensions = [1]\n", "invalid type: integer `1`, expected a boolean"},
      {"extensions = [true, []]\n", "invalid type: sequence, expected a map"},
      {"[extensions.commands.deploy]\n", "missing field `program`"},
      {"[extensions.commands.deploy]\ndescription = 'd'\n", "missing field `program`"},
      {"[extensions.commands.deploy]\nprogram = 'p'\nargs = []\n",
       "unknown field `args`, expected `program` or `description`"},
      {"[extensions.commands.deploy]\nzz = 1\nprogram = 5\n",
       "invalid type: integer `5`, expected a string"},
      {"[extensions.commands.deploy]\nprogram = 'p'\ndescription = 5\n",
       "invalid type: integer `5`, expected a string"},
      {"[extensions.commands]\ndeploy = 'kov-deploy'\n",
       "invalid type: string \"kov-deploy\", expected struct ExtensionCommand"},
      {"[extensions.commands]\ndeploy = \"a\\\"b\\\\c\\n\"\n",
       "invalid type: string \"a\\\"b\\\\c\\n\", expected struct ExtensionCommand"},
      {"[extensions.commands]\ndeploy = []\n",
       "invalid length 0, expected struct ExtensionCommand with 2 elements"},
      {"[extensions.commands]\ndeploy = [5]\n", "invalid type: integer `5`, expected a string"},
      {"[extensions.commands]\ndeploy = ['p', false]\n",
       "invalid type: boolean `false`, expected a string"},
      {"[extensions.commands]\nb = 1\na = {}\n", "missing field `program`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = decode_error(c.text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It also fails for a text that decodes, as decode_error then returns an empty string.
    EXPECT_EQ(text.rfind("TOML parse error at line ", 0), 0u) << text;
    EXPECT_EQ(message_of(text), c.message) << text;
  }
}

TEST(ExtensionsConfig, PointsAtTheFault) {
  // An unknown field is marked at its key, not its value: seven carets for the seven letters of
  // program.
  EXPECT_EQ(decode_error("[extensions]\npath_lookup = true\nprogram = 'x'\n"),
            "TOML parse error at line 3, column 1\n"
            "  |\n"
            "3 | program = 'x'\n"
            "  | ^^^^^^^\n"
            "unknown field `program`, expected `path_lookup` or `commands`\n");
  EXPECT_EQ(decode_error("[extensions.commands.deploy]\ndescription = 'd'\n"),
            "TOML parse error at line 1, column 1\n"
            "  |\n"
            "1 | [extensions.commands.deploy]\n"
            "  | ^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n"
            "missing field `program`\n");
  // A wrong value is marked where it begins: "commands = " takes 11 columns, so the bracket is at
  // 12. The array runs over three lines, but only its part on the first is underlined, a single
  // caret.
  EXPECT_EQ(decode_error("[extensions]\ncommands = [\n  'x',\n]\n"),
            "TOML parse error at line 2, column 12\n"
            "  |\n"
            "2 | commands = [\n"
            "  |            ^\n"
            "invalid type: sequence, expected a map\n");
}

}  // namespace
}  // namespace kov::front
