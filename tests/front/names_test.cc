/*
 * Table-driven checks of the name, trimming and path-extension helpers, which run on strings
 * alone: the paths in the tables need not exist. Each loop streams the input into the failure
 * message, so one failing row can be told from the others, and the loop goes on after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "common/white_space.h"
#include "front/kebab_name.h"
#include "front/run_arguments.h"

namespace kov::front {
namespace {

TEST(KebabName, WordsOfLowerCaseLettersAndDigitsJoinedBySingleHyphens) {
  for (const char* name : {"foo", "foo-bar", "a", "9", "a1-2b-c3", "x-1"}) {
    EXPECT_TRUE(is_kebab_name(name)) << name;
  }
  // The last rows hold a non-ASCII letter, a trailing newline and a lone 0xff byte, so the check
  // must look at each byte up to the very end.
  for (const char* name : {"", "-", "-foo", "foo-", "foo--bar", "Foo", "fOo", "foo_bar", "foo.bar",
                           "foo bar", "é", "foo\n", "a-\xff"}) {
    EXPECT_FALSE(is_kebab_name(name)) << name;
  }
}

TEST(KebabName, ErrorNamesTheKindAndTheName) {
  try {
    check_kebab_name("my_tool", "extension name");
    // FAIL returns from the test, so a name accepted by mistake cannot pass silently.
    FAIL() << "accepted";
  } catch (const common::Error& error) {
    EXPECT_EQ(error.message(),
              "extension name `my_tool` must be kebab-case ASCII, for example `foo` or `foo-bar`");
  }
}

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // U+2020 ends in the byte 0xa0 and "\xc2" is the first byte of U+0085 and U+00A0: trimming must
  // compare whole characters, not bytes.
  const Case cases[] = {
      {"", ""},
      {"prog", "prog"},
      {" \t\n\v\f\rprog \t", "prog"},
      {"a b", "a b"},
      {"\u00a0prog\u0085", "prog"},
      {"\u3000\u2028\u2029\u202f\u205f\u1680\u2000\u200aprog", "prog"},
      {"prog\u200b", "prog\u200b"},  // zero width space is not White_Space
      {"\u2020", "\u2020"},
      {"\xc2", "\xc2"},
      {"  \u3000 ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::trim_white_space(c.text), c.trimmed) << c.text;
  }
}

TEST(RunArguments, KovExtensionOfTheFinalComponent) {
  struct Case {
    std::string path;
    bool matches;
  };
  // A trailing "/" or "/." is dropped before the last component is taken, but ".." is kept. A
  // leading dot alone starts no extension: ".kov" fails while "..kov" passes.
  const Case cases[] = {
      {"a.kov", true},     {"dir/a.kov", true},  {"dir.kov/", true}, {"dir.kov/.", true},
      {"a.b.kov", true},   {"..kov", true},      {".a.kov", true},   {"/x//a.kov", true},
      {"a.KOV", false},    {".kov", false},      {"a", false},       {"", false},
      {"a.kov/..", false}, {"..", false},        {"/", false},       {".", false},
      {"a.kov.", false},   {"a.kov.bak", false}, {"kov", false},     {"a.\xffkov", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_kov_extension(c.path), c.matches) << c.path;
  }
}

}  // namespace
}  // namespace kov::front
