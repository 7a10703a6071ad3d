/*
 * Checks the steps that lead to a parsed client config: choosing its path from two optional
 * settings, reading its text, and parsing it while allowing only known top-level sections. The
 * wording of some errors is supplied by the caller, here through kTexts, whose hook cuts
 * descriptions short so that they can be compared exactly. error_chain lists a thrown Error's
 * messages from the outermost in, so the context around each failure is checked as well.
 */
#include "common/client_config_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"

namespace kov::common {
namespace {

using ::testing::ElementsAre;

// Each program words these its own way; this hook shows what the shared reader hands over: the
// place and the description's first word.
std::string hook_text(std::string_view, const toml::source_region& where,
                      std::string_view description) {
  // Only the first word is kept, so the tests do not depend on the TOML parser's full phrasing.
  // Without a space, find gives npos and substr keeps the whole description.
  return "at " + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column) +
         ": " + std::string(description.substr(0, description.find(' ')));
}
// The first text is the message for contents that are not valid UTF-8; the reading test finds it
// as the inner message.
constexpr ClientConfigTexts kTexts{"not text", hook_text};

std::vector<std::string> error_chain(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.messages();
  }
  return {"<no error>"};
}

class ClientConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "kov-config-test-XXXXXX";
    // A fatal failure in SetUp keeps the test body from running. dir_ is set only afterwards, once
    // mkdtemp has filled in the real name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }

  std::filesystem::path dir_;
};

TEST(ClientConfigPath, XdgConfigHomeThenHome) {
  using V = std::optional<std::string>;
  // Set but empty counts as unset: an empty xdg falls back to home, and two empty values give no
  // path. Only the home fallback adds .config, and a relative xdg such as "cfg" is used as it
  // stands.
  struct Case {
    V xdg, home;
    std::optional<std::string> path;
  } cases[] = {
      {"/x", "/home/u", "/x/kov-shell/client.toml"},
      {"/x", std::nullopt, "/x/kov-shell/client.toml"},
      {"", "/home/u", "/home/u/.config/kov-shell/client.toml"},
      {std::nullopt, "/home/u", "/home/u/.config/kov-shell/client.toml"},
      {"cfg", std::nullopt, "cfg/kov-shell/client.toml"},
      {"", "", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto path = client_config_path(c.xdg, c.home);
    EXPECT_EQ(path ? std::optional(path->native()) : std::nullopt, c.path)
        << c.xdg.value_or("<unset>") << " " << c.home.value_or("<unset>");
  }
}

TEST_F(ClientConfigFile, ReadsTheWholeTextOrNothing) {
  EXPECT_EQ(read_client_config(dir_ / "absent.toml", kTexts), std::nullopt);
  // 200003 bytes, so a reader that stopped after one small buffer would return a shorter text.
  const std::string big = "# " + std::string(200000, 'x') + "\n";
  EXPECT_EQ(read_client_config(write("big.toml", big), kTexts), big);

  const std::string shown = "read config " + (dir_ / "bad.toml").native();
  // The byte 0xff cannot occur anywhere in UTF-8.
  write("bad.toml", "a = \"\xff\"\n");
  EXPECT_THAT(error_chain([&] { read_client_config(dir_ / "bad.toml", kTexts); }),
              ElementsAre(shown, "not text"));
  EXPECT_THAT(error_chain([&] { read_client_config(dir_, kTexts); }),
              ElementsAre("read config " + dir_.native(), "Is a directory (os error 21)"));
}

TEST_F(ClientConfigFile, ChecksTheTopLevelSections) {
  const std::filesystem::path path = dir_ / "client.toml";
  const std::string context = "parse config root sections " + path.native();
  const toml::table root =
      parse_client_config("[transport]\nactive = \"local\"\n[extensions]\n", path, kTexts);
  EXPECT_TRUE(root.contains("transport"));

  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> chain;
  } cases[] = {
      {"unknown sections, least first",
       "[zeta]\n[alpha]\n",
       {"unknown top-level client config section `alpha` in " + path.native() +
        "; supported top-level sections: extensions, transport"}},
      {"syntax error, at its place", "ok = 1\n[transport\n", {context, "at 2:11: Error"}},
      {"nesting too deep, at the first mark past the limit",
       "a = " + std::string(1001, '[') + "\n",
       {context, "at 1:1005: more"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_chain([&] { parse_client_config(c.text, path, kTexts); }), c.chain) << c.name;
  }
}

}  // namespace
}  // namespace kov::common
