#include "common/toml_nesting_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::common {
namespace {

std::string repeated(const std::string& part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST(TomlNestingLimit, CountsMarksPerLine) {
  // 1000 marks on a line are allowed, however many lines hold them.
  const std::string full_line = "k = '" + repeated(".", 996) + "' # [{\n";
  EXPECT_FALSE(find_excess_nesting(full_line + full_line + full_line));
  EXPECT_FALSE(find_excess_nesting(""));

  auto excess = find_excess_nesting("a = 1\n[" + repeated("é.", 1000) + "x]\n");
  ASSERT_TRUE(excess);
  EXPECT_EQ(excess->line, 2u);
  EXPECT_EQ(excess->column, 2001u);  // the 1001st mark, counted in characters

  excess = find_excess_nesting(repeated("{", 1001));
  ASSERT_TRUE(excess);
  EXPECT_EQ(excess->line, 1u);
  EXPECT_EQ(excess->column, 1001u);
}

}  // namespace
}  // namespace kov::common
