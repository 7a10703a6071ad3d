/*
 * Checks the list of connection targets that load_target_listing builds from the client
 * configuration, the ssh config and the built-in local target. The fixture lays out a temporary
 * home and passes its location through an Environment value, so the process's own variables need
 * not change. Tests write a configuration, load the listing again and compare its rows as short
 * texts, or compare the error messages when the settings are refused.
 */
#include "client/commands/target_listing.h"

#include <gtest/gtest.h>

#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::expect_error;
using testing::TempDir;

// A home with an ssh config naming gpu1, and the configuration directory next to it.
class TargetListingTest : public ::testing::Test {
 protected:
  TargetListingTest() {
    dir_.write("home/.ssh/config", "Host gpu1\n");
    // The socket path is derived from XDG_RUNTIME_DIR, so a fixed "/r" makes the expected detail
    // text the same in every run. The tests compare that path as text and create nothing there.
    env_.variables = {{"HOME", dir_.str("home")},
                      {"XDG_CONFIG_HOME", dir_.str("config")},
                      {"XDG_RUNTIME_DIR", "/r"}};
  }

  // Has to name the same file as write_config, because the tests look for this path in the listing
  // and in error messages.
  std::string config_path() const { return dir_.str("config/kov-shell/client.toml"); }
  void write_config(const std::string& text) { dir_.write("config/kov-shell/client.toml", text); }

  // Names, kind labels and source labels of the rows, one "name kind source" text each.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const ProfileEntry& e : load_target_listing(env_).entries) {
      out.push_back(e.name + " " + std::string(e.kind.label()) + " " +
                    std::string(profile_source_label(e.source)));
    }
    return out;
  }

  TempDir dir_;
  Environment env_;
};

TEST_F(TargetListingTest, WithoutAFile) {
  TargetListing listing = load_target_listing(env_);
  // The path is reported even though no file exists there.
  EXPECT_EQ(listing.source_path, config_path());
  EXPECT_TRUE(listing.auto_detect_ssh);
  EXPECT_EQ(listing.default_profile, "local");
  EXPECT_EQ(rows(), (std::vector<std::string>{"local unix local", "gpu1 ssh auto_detected_ssh"}));
  EXPECT_EQ(listing.entries[0].detail, "socket: /r/kov-shell/kovd.sock");
}

TEST_F(TargetListingTest, RowsFollowTheSettings) {
  struct Case {
    std::string toml;
    std::vector<std::string> rows;
  };
  // Without a missing default, local comes first and the others follow by name, even when the
  // default is gpu1 or bad. With a missing default the whole list is in name order, so gpu9 stands
  // between gpu1 and local. gpu1 as default is missing only when detection is off, since otherwise
  // the ssh config supplies it. A configured profile called local replaces the built-in row
  // instead of adding a second one, and an unusable profile is listed as invalid rather than
  // failing the load.
  const Case cases[] = {
      {"", {"local unix local", "gpu1 ssh auto_detected_ssh"}},
      {"[extensions]\n", {"local unix local", "gpu1 ssh auto_detected_ssh"}},
      {"[transport]\n", {"local unix local", "gpu1 ssh auto_detected_ssh"}},
      {"[transport]\ndefault_profile = 'gpu9'\n[transport.profiles.alpha]\ntransport = 'unix'\n",
       {"alpha unix configured", "gpu1 ssh auto_detected_ssh", "gpu9 missing missing",
        "local unix local"}},
      {"[transport]\ndefault_profile = 'gpu1'\n[transport.profiles.alpha]\ntransport = 'unix'\n",
       {"local unix local", "alpha unix configured", "gpu1 ssh auto_detected_ssh"}},
      {"[transport]\ndefault_profile = 'bad'\n[transport.profiles]\nbad = 'x'\n"
       "[transport.profiles.odd]\ntransport = 'tcp'\n",
       {"local unix local", "bad invalid configured", "gpu1 ssh auto_detected_ssh",
        "odd tcp configured"}},
      {"[transport]\nauto_detect_ssh = false\n", {"local unix local"}},
      {"[transport]\nauto_detect_ssh = false\ndefault_profile = 'gpu1'\n",
       {"gpu1 missing missing", "local unix local"}},
      {"[transport.profiles.local]\ntransport = 'ssh'\ndestination = 'x'\n",
       {"local invalid configured", "gpu1 ssh auto_detected_ssh"}},
  };
  for (const auto& c : cases) {
    write_config(c.toml);
    EXPECT_EQ(rows(), c.rows) << c.toml;
  }
  write_config("[transport]\ndefault_profile = 'gpu9'\nauto_detect_ssh = false\n");
  TargetListing listing = load_target_listing(env_);
  EXPECT_FALSE(listing.auto_detect_ssh);
  // The configured name is reported as written although no such profile exists.
  EXPECT_EQ(listing.default_profile, "gpu9");
  // With detection off the rows are gpu9 and local, in name order, so the missing profile is the
  // first entry.
  EXPECT_EQ(listing.entries[0].detail, "profile is referenced by default_profile but not defined");
}

TEST_F(TargetListingTest, RefusesBrokenSettingsAroundTheProfiles) {
  // Errors about the values of default_profile, auto_detect_ssh and profiles carry this line in
  // front. Those about the top level, unknown transport fields and discovery come without it.
  const std::string settings = "parse transport settings " + config_path();
  struct Case {
    std::string toml;
    std::vector<std::string> error;
  };
  // The case with two bad values shows the order of the checks: discovery = 5 is reported, not
  // auto_detect_ssh = 'yes', so discovery is looked at first. Profile names are checked strictly
  // as well: ' gpu' with its leading space fails the whole load, unlike a profile with unusable
  // contents, which still gets a row.
  const Case cases[] = {
      {"other = 1\n",
       {"unknown top-level client config section `other` in " + config_path() +
        "; supported top-level sections: extensions, transport"}},
      {"transport = 5\n", {"transport must be a table"}},
      {"[transport]\ndefault = 1\nDEFAULT_PROFILE = 'x'\n",
       {"unknown field `DEFAULT_PROFILE` in transport"}},
      {"[transport]\ndiscovery = 5\nauto_detect_ssh = 'yes'\n",
       {"transport.discovery must be a table"}},
      {"[transport.discovery]\nenv_host = []\n",
       {"parse transport.discovery",
        "unknown field `env_host`, expected one of `env_hosts`, `env_endpoints`, `env_hostfiles`, "
        "`env_bracket_ranges`"}},
      {"[transport]\nauto_detect_ssh = 'yes'\n",
       {settings, "transport.auto_detect_ssh must be a boolean"}},
      {"[transport]\ndefault_profile = 5\n",
       {settings, "transport.default_profile must be a string"}},
      {"[transport]\ndefault_profile = ' x'\n",
       {settings, "transport.default_profile must not have leading or trailing whitespace"}},
      {"[transport]\nprofiles = 5\n", {settings, "transport.profiles must be a table"}},
      {"[transport.profiles.' gpu']\ntransport = 'unix'\n",
       {settings, "transport profile names must not have leading or trailing whitespace"}},
  };
  for (const auto& c : cases) {
    write_config(c.toml);
    expect_error([&] { load_target_listing(env_); }, c.error, c.toml);
  }
}

TEST_F(TargetListingTest, DiscoveryFailureIsNoError) {
  write_config("[transport.discovery]\nenv_hostfiles = ['HOSTFILE']\n");
  // The variable points to a file that does not exist, so discovery fails when it follows it.
  env_.variables.emplace_back("HOSTFILE", dir_.str("missing"));
  // The failure also costs the row for gpu1, although the ssh config still names it: the detected
  // hosts are dropped together, and the built-in target remains.
  EXPECT_EQ(rows(), (std::vector<std::string>{"local unix local"}));
}

}  // namespace
}  // namespace kov::client
