#include "front/toml_error.h"

#include <gtest/gtest.h>

namespace kov::front {
namespace {

toml::source_region region(uint32_t line, uint32_t column, uint32_t end_line, uint32_t end_column) {
  toml::source_region r;
  r.begin = {line, column};
  r.end = {end_line, end_column};
  return r;
}

TEST(TomlError, LocatedErrorShowsTheLineAndCarets) {
  std::string text;
  for (int i = 1; i <= 11; ++i) text += "k" + std::to_string(i) + " = 'value'\n";
  text += "é = \"àb\" # tail";
  struct Case {
    toml::source_region where;
    std::string expected;
  };
  const Case cases[] = {
      // One caret for an empty region.
      {region(2, 6, 2, 6),
       "TOML parse error at line 2, column 6\n"
       "  |\n"
       "2 | k2 = 'value'\n"
       "  |      ^\n"
       "bad\n"},
      // The region's width, with a gutter as wide as the line number.
      {region(10, 7, 10, 14),
       "TOML parse error at line 10, column 7\n"
       "   |\n"
       "10 | k10 = 'value'\n"
       "   |       ^^^^^^^\n"
       "bad\n"},
      // A region running over several lines stops at the end of its first.
      {region(3, 6, 5, 2),
       "TOML parse error at line 3, column 6\n"
       "  |\n"
       "3 | k3 = 'value'\n"
       "  |      ^^^^^^^\n"
       "bad\n"},
      // Columns and widths count characters, not bytes.
      {region(12, 5, 12, 9),
       "TOML parse error at line 12, column 5\n"
       "   |\n"
       "12 | é = \"àb\" # tail\n"
       "   |     ^^^^\n"
       "bad\n"},
      // Never past the end of the line, and at least one caret past it.
      {region(12, 12, 12, 40),
       "TOML parse error at line 12, column 12\n"
       "   |\n"
       "12 | é = \"àb\" # tail\n"
       "   |            ^^^^\n"
       "bad\n"},
      {region(12, 17, 12, 17),
       "TOML parse error at line 12, column 17\n"
       "   |\n"
       "12 | é = \"àb\" # tail\n"
       "   |                 ^\n"
       "bad\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(located_toml_error(text, c.where, "bad"), c.expected);
  }
}

TEST(TomlError, UnlocatedErrorNamesTheKeys) {
  EXPECT_EQ(unlocated_toml_error("missing field `program`", {"extensions", "commands", "a"}),
            "missing field `program`\nin `extensions.commands.a`\n");
  EXPECT_EQ(unlocated_toml_error("bad", {}), "bad\n");
}

TEST(TomlError, ParseErrorOfTheReader) {
  const std::string text = "[extensions]\npath_lookup = yes\n";
  try {
    (void)toml::parse(text);
    FAIL() << "parsed";
  } catch (const toml::parse_error& error) {
    EXPECT_EQ(toml_parse_error_text(error, text),
              "TOML parse error at line 2, column 15\n"
              "  |\n"
              "2 | path_lookup = yes\n"
              "  |               ^\n"
              "Error while parsing value: could not determine value type\n");
  }
}

}  // namespace
}  // namespace kov::front
