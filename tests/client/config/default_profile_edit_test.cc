/*
 * Checks the edit that sets the default profile in the text of a client config. Most inputs are
 * edited in place and compared byte for byte; inputs with no spot for the value are rewritten, so
 * those results are parsed again and compared by value. Documents of the wrong shape or with
 * broken syntax must raise an error instead of yielding text. The last test covers the helper that
 * fetches or creates a nested table.
 */
#include "client/config/default_profile_edit.h"

#include <gtest/gtest.h>

#include "client/config/client_config.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::expect_error;
using testing::kConfigPath;

// Fixes the path, which matters here for error messages; nullopt stands for a config file that
// does not exist.
std::string with_default(std::optional<std::string> text, std::string_view name) {
  return client_config_with_default_profile(text, name, kConfigPath);
}

// The user's file changes only where the value goes; everything around it stays byte for byte.
TEST(ClientConfigWithDefaultProfile, ChangesOnlyTheValueInTheText) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // The new name need not be a defined profile: several cases define just `a` and still accept
  // "gpu". A `local` profile is appended when the profiles table is absent or empty, and left out
  // when some profile exists. In the wide-character case the old value is 2 characters but 5
  // bytes, so mixing the two counts would cut the text in the wrong place. An added key goes
  // directly under the `[transport]` header, because further down it would land in a later table,
  // and it takes the line ending the file uses.
  const Case cases[] = {
      {"value replaced, comments and spacing kept",
       "# my targets\n[transport]  # section\nauto_detect_ssh = false\ndefault_profile   =   "
       "'local'   # the old one\n\n[transport.profiles.gpu]\ntransport = \"ssh\"\ndestination = "
       "\"gpu1\"  # box\n",
       "# my targets\n[transport]  # section\nauto_detect_ssh = false\ndefault_profile   =   "
       "\"gpu\"   # the old one\n\n[transport.profiles.gpu]\ntransport = \"ssh\"\ndestination = "
       "\"gpu1\"  # box\n"},
      {"characters wider than a byte before the value",
       "[transport]\nprofiles.\"é€\" = { transport = \"unix\" }\ndefault_profile = \"é€\"\n"
       "[extensions]\nx = { name = \"ä\" }\n",
       "[transport]\nprofiles.\"é€\" = { transport = \"unix\" }\ndefault_profile = \"gpu\"\n"
       "[extensions]\nx = { name = \"ä\" }\n"},
      {"value inside an inline table",
       "transport = { default_profile = \"a\", profiles = { a = { transport = \"unix\" } } }  # "
       "inline\n",
       "transport = { default_profile = \"gpu\", profiles = { a = { transport = \"unix\" } } }  # "
       "inline\n"},
      {"dotted key at the root",
       "transport.default_profile = \"a\" # dotted\ntransport.profiles.a.transport = \"unix\"\n",
       "transport.default_profile = \"gpu\" # dotted\ntransport.profiles.a.transport = \"unix\"\n"},
      {"key added under its header",
       "# head\n[transport] # here\nauto_detect_ssh = true\n\n[transport.profiles.gpu]\ntransport "
       "= \"ssh\"\ndestination = \"gpu1\"\n",
       "# head\n[transport] # here\ndefault_profile = \"gpu\"\nauto_detect_ssh = true\n\n"
       "[transport.profiles.gpu]\ntransport = \"ssh\"\ndestination = \"gpu1\"\n"},
      {"Windows line breaks kept",
       "[transport]\r\nauto_detect_ssh = true\r\n[transport.profiles.gpu]\r\ntransport = "
       "\"unix\"\r\n",
       "[transport]\r\ndefault_profile = \"gpu\"\r\nauto_detect_ssh = true\r\n"
       "[transport.profiles.gpu]\r\ntransport = \"unix\"\r\n"},
      {"no transport header: a section added at the end",
       "# only profiles\n[transport.profiles.gpu] # p\ntransport = \"unix\"",
       "# only profiles\n[transport.profiles.gpu] # p\ntransport = \"unix\"\n\n[transport]\n"
       "default_profile = \"gpu\"\n"},
      {"no transport at all: default and local added",
       "[extensions] # ext\nfoo = { command = \"x\" }\n",
       "[extensions] # ext\nfoo = { command = \"x\" }\n\n[transport]\ndefault_profile = "
       "\"gpu\"\n\n[transport.profiles.local]\ntransport = \"unix\"\n"},
      {"empty profiles table: local added",
       "[transport]\ndefault_profile = \"x\"\n[transport.profiles] # none yet\n",
       "[transport]\ndefault_profile = \"gpu\"\n[transport.profiles] # none yet\n\n"
       "[transport.profiles.local]\ntransport = \"unix\"\n"},
      {"a literal string value becomes a basic one",
       "[transport]\ndefault_profile = 'a'\nprofiles.a.transport = 'unix'\n",
       "[transport]\ndefault_profile = \"gpu\"\nprofiles.a.transport = 'unix'\n"},
      {"empty file", "",
       "[transport]\ndefault_profile = \"gpu\"\n\n[transport.profiles.local]\ntransport = "
       "\"unix\"\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_default(c.before, "gpu"), c.after) << c.name;
  }
  // A missing file and an empty one give the same text, which starts at `[transport]` with no
  // blank line before it.
  EXPECT_EQ(with_default(std::nullopt, "gpu"), with_default("", "gpu")) << "no file";
  EXPECT_EQ(with_default("[transport]\ndefault_profile = 'a'\nprofiles.a.transport = 'unix'\n",
                         "odd \"name\" \\ \x01"),
            "[transport]\ndefault_profile = \"odd \\\"name\\\" \\\\ \\u0001\"\n"
            "profiles.a.transport = 'unix'\n");
}

// Where the value cannot be placed by hand the whole document is written anew: every key and
// value survives, the comments do not.
TEST(ClientConfigWithDefaultProfile, RewritesTheDocumentOnlyAsALastResort) {
  // TOML does not let a later `[transport.profiles.local]` header extend an inline table, so
  // appending a section as in the test above is no option for these inputs. NaN is unequal to
  // itself, so a plain equality check between old and new values would fail on the third input.
  const std::string cases[] = {
      // The key would have to go into an inline table.
      "transport = { auto_detect_ssh = false } # inline\n[extensions]\nfoo = { command = \"x\" }\n",
      // An inline profiles table cannot take `local`.
      "[transport]\nprofiles = {} # inline\n",
      // The floats read back as themselves, a NaN included.
      "[extensions]\nnums = [nan, 1.5, inf]\n[transport]\nprofiles = {}\n",
  };
  for (const std::string& before : cases) {
    const std::string after = with_default(before, "gpu");
    // In these inputs `#` occurs just in comments, so its absence shows that the text was written
    // anew and not patched.
    EXPECT_EQ(after.find('#'), std::string::npos) << after;
    // Parsing throws on bad syntax, so this line also proves that the rewritten text is valid
    // TOML.
    toml::table document = parse_config_document(after, kConfigPath);
    EXPECT_EQ(document["transport"]["default_profile"].value<std::string>(), "gpu") << after;
    EXPECT_EQ(document["transport"]["profiles"]["local"]["transport"].value<std::string>(), "unix")
        << after;
  }
  // The first input holds a key next to the new value and a table outside `transport`; both must
  // come through the rewrite. A lost key would read as nullopt and fail the comparison.
  toml::table document = parse_config_document(with_default(cases[0], "gpu"), kConfigPath);
  EXPECT_EQ(document["transport"]["auto_detect_ssh"].value<bool>(), false);
  EXPECT_EQ(document["extensions"]["foo"]["command"].value<std::string>(), "x");
}

// A scalar `transport` or an array `profiles` cannot hold the keys, and replacing it would lose
// what the user wrote, so the call fails and names the dotted path.
TEST(ClientConfigWithDefaultProfile, RefusesADocumentThatCannotHoldTheValue) {
  expect_error([] { with_default("transport = \"unix\"\n", "gpu"); },
               {"transport must be a table"});
  expect_error([] { with_default("[transport]\nprofiles = [1, 2]\n", "gpu"); },
               {"transport.profiles must be a table"});
  try {
    with_default("[transport\n", "gpu");
    ADD_FAILURE() << "a syntax error was written over";
  } catch (const common::Error& e) {
    // Compares this one message and leaves the wording of the TOML parser's own complaint open.
    EXPECT_EQ(e.message(), "parse config /cfg/client.toml");
  }
}

TEST(TableEntryOrInsert, InsertsOrChecksTheTable) {
  toml::table root = toml::parse("a = 1\n[b]\nc = 2\n");
  // The returned table is the one now stored under the key, as the lookup on the next line
  // confirms.
  EXPECT_TRUE(table_entry_or_insert(root, "new", "new").empty());
  EXPECT_TRUE(root["new"].is_table());
  // An existing table comes back with its content: size 1 is the key `c`, where a fresh table
  // would have size 0.
  EXPECT_EQ(table_entry_or_insert(root, "b", "b").size(), 1u);
  // The second argument is the key to look up and the third is the path used in the message, so
  // key `a` is reported as `x.a`.
  expect_error([&] { table_entry_or_insert(root, "a", "x.a"); }, {"x.a must be a table"});
}

}  // namespace
}  // namespace kov::client
