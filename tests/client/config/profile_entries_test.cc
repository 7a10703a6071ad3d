/*
 * Checks how the profiles table and the discovered SSH hosts become the list of entries shown to
 * the user. The input is TOML text parsed by a small helper, which also fixes the runtime
 * directory so that socket paths are predictable. A bad profile does not raise an error: it
 * becomes an entry of kind Invalid whose detail gives the reason. The later tests cover merging
 * configured profiles with hosts, and sorting.
 */
#include "client/config/profile_entries.h"

#include <gtest/gtest.h>

#include "tests/client/test_support.h"

namespace kov::client {

// Lets GoogleTest print readable entries when a comparison fails. It has to sit in the namespace
// of ProfileEntry, outside the unnamed one, because argument-dependent lookup would not find it
// there.
void PrintTo(const ProfileEntry& e, std::ostream* out) {
  *out << "{" << e.name << ", " << e.kind.label() << ", " << e.detail << ", "
       << profile_source_label(e.source) << "}";
}

namespace {

using testing::env_of;

// Takes the kind before the detail, the reverse of the struct's own order. It cannot carry the
// text that goes with kind Other, so those expectations build ProfileEntry directly.
ProfileEntry entry(std::string name, ProfileKind::Tag kind, std::string detail,
                   ProfileSource source = ProfileSource::Configured) {
  return ProfileEntry{std::move(name), std::move(detail), ProfileKind{kind}, source};
}

// Follows from XDG_RUNTIME_DIR being "/r" in `inspect`; the two must change together.
const char* const kDefaultSocket = "socket: /r/kov-shell/kovd.sock";

std::vector<ProfileEntry> inspect(const std::string& profiles_toml, const HostSet& hosts = {}) {
  const toml::table root = toml::parse(profiles_toml);
  // `get_as` returns a null pointer when the text has no `profiles` table, so the empty input also
  // tests that a null table is accepted.
  return inspect_transport_profiles(root.get_as<toml::table>("profiles"), hosts,
                                    env_of({{"XDG_RUNTIME_DIR", "/r"}}));
}

TEST(InspectTransportProfiles, ListsTheBuiltInLocal) {
  // An absent table, an empty table and a bare unix `local` must all give the same single entry.
  const std::vector<ProfileEntry> only_local{
      entry("local", ProfileKind::Unix, kDefaultSocket, ProfileSource::Local)};
  EXPECT_EQ(inspect(""), only_local);
  EXPECT_EQ(inspect("[profiles]\n"), only_local);
  EXPECT_EQ(inspect("[profiles.local]\ntransport = 'unix'\n"), only_local);
}

TEST(InspectTransportProfiles, DescribesTheLocalProfile) {
  struct Case {
    std::string toml;
    ProfileEntry local;
  };
  // A valid `local` keeps the source Local, while a broken one is reported as Configured, the
  // helper's default. Transport names are case-sensitive, so `UNIX` is refused like any other
  // kind. Of several unknown fields one is named, the first in key order: `port` comes before `zz`
  // although the file lists it second.
  const Case cases[] = {
      {"[profiles.local]\ntransport = 'unix'\nsocket = '/run/k.sock'\n",
       entry("local", ProfileKind::Unix, "socket: /run/k.sock", ProfileSource::Local)},
      {"[profiles]\nlocal = 5\n",
       entry("local", ProfileKind::Invalid, "profile value must be a TOML table")},
      {"[profiles.local]\nsocket = '/s'\n",
       entry("local", ProfileKind::Invalid, "local profile is missing transport")},
      {"[profiles.local]\ntransport = true\n",
       entry("local", ProfileKind::Invalid, "local profile transport must be a string")},
      {"[profiles.local]\ntransport = 'ssh'\ndestination = 'x'\n",
       entry("local", ProfileKind::Invalid, "local profile is reserved for unix transport")},
      {"[profiles.local]\ntransport = 'UNIX'\n",
       entry("local", ProfileKind::Invalid, "local profile is reserved for unix transport")},
      {"[profiles.local]\ntransport = 'unix'\nzz = 1\nport = 2\n",
       entry("local", ProfileKind::Invalid, "unknown field `port`")},
      {"[profiles.local]\ntransport = 'unix'\nsocket = ' '\n",
       entry("local", ProfileKind::Invalid, "unix profile socket is empty")},
  };
  for (const auto& c : cases) {
    std::vector<ProfileEntry> entries = inspect(c.toml);
    // Stops the test before index 0 is read from an empty list, and shows that a configured
    // `local` replaces the built-in one instead of joining it.
    ASSERT_EQ(entries.size(), 1u) << c.toml;
    EXPECT_EQ(entries[0], c.local) << c.toml;
  }
}

TEST(InspectTransportProfiles, DescribesConfiguredProfiles) {
  struct Case {
    std::string toml;
    ProfileEntry entry;
  };
  // The first problem found is the one reported: with both the destination and the gateway command
  // empty, the destination is named. Blanks inside a socket path are fine, at its ends they are
  // not. The detail of an ssh entry is the destination and the gateway command, with a default
  // when none is set; the start command is validated but not shown. An unfamiliar transport is
  // kind Other, not Invalid, and keeps its text exactly, including the leading blank of ` ssh`.
  const Case cases[] = {
      {"destination = 'd'", entry("p", ProfileKind::Invalid, "profile is missing transport")},
      {"transport = 1", entry("p", ProfileKind::Invalid, "profile transport must be a string")},
      {"transport = 'unix'",
       entry("p", ProfileKind::Unix, kDefaultSocket, ProfileSource::Configured)},
      {"transport = 'unix'\nsocket = '/a b.sock'",
       entry("p", ProfileKind::Unix, "socket: /a b.sock")},
      {"transport = 'unix'\nsocket = 1",
       entry("p", ProfileKind::Invalid, "unix profile socket must be a string")},
      {"transport = 'unix'\nsocket = ''",
       entry("p", ProfileKind::Invalid, "unix profile socket is empty")},
      {"transport = 'unix'\nsocket = '/s '",
       entry("p", ProfileKind::Invalid,
             "unix profile socket must not have leading or trailing whitespace")},
      {"transport = 'unix'\ndestination = 'x'",
       entry("p", ProfileKind::Invalid, "unknown field `destination`")},
      {"transport = 'ssh'\ndestination = 'gpu1'",
       entry("p", ProfileKind::Ssh, "gpu1 | kovd gateway --stdio")},
      {"transport = 'ssh'\ndestination = 'gpu1'\ngateway_command = 'gw --x'\nstart_command = 's'",
       entry("p", ProfileKind::Ssh, "gpu1 | gw --x")},
      {"transport = 'ssh'\ndestination = 'gpu1'\nport = 22",
       entry("p", ProfileKind::Invalid, "unknown field `port`")},
      {"transport = 'ssh'", entry("p", ProfileKind::Invalid, "ssh profile is missing destination")},
      {"transport = 'ssh'\ndestination = 5",
       entry("p", ProfileKind::Invalid, "ssh profile destination must be a string")},
      {"transport = 'ssh'\ndestination = '  '",
       entry("p", ProfileKind::Invalid, "ssh profile destination is empty")},
      {"transport = 'ssh'\ndestination = 'gpu1 '",
       entry("p", ProfileKind::Invalid,
             "ssh profile destination must not have leading or trailing whitespace")},
      {"transport = 'ssh'\ndestination = '-oProxyCommand=x'",
       entry("p", ProfileKind::Invalid, "ssh profile destination must not begin with `-`")},
      {"transport = 'ssh'\ndestination = ''\ngateway_command = ''",
       entry("p", ProfileKind::Invalid, "ssh profile destination is empty")},
      {"transport = 'ssh'\ndestination = 'g'\ngateway_command = []",
       entry("p", ProfileKind::Invalid, "ssh profile gateway_command must be a string")},
      {"transport = 'ssh'\ndestination = 'g'\nstart_command = ''",
       entry("p", ProfileKind::Invalid, "ssh profile start_command is empty")},
      {"transport = 'SSH'",
       ProfileEntry{"p", "unrecognized transport kind", ProfileKind{ProfileKind::Other, "SSH"},
                    ProfileSource::Configured}},
      {"transport = ' ssh'",
       ProfileEntry{"p", "unrecognized transport kind", ProfileKind{ProfileKind::Other, " ssh"},
                    ProfileSource::Configured}},
  };
  for (const auto& c : cases) {
    std::vector<ProfileEntry> entries = inspect("[profiles.p]\n" + c.toml + "\n");
    // The built-in `local` takes index 0, so the profile under test is at index 1.
    ASSERT_EQ(entries.size(), 2u) << c.toml;
    EXPECT_EQ(entries[1], c.entry) << c.toml;
    // Unix and Ssh entries can be used; Invalid and Other ones are listed but cannot.
    EXPECT_EQ(entries[1].usable(),
              c.entry.kind.tag == ProfileKind::Unix || c.entry.kind.tag == ProfileKind::Ssh);
  }
  EXPECT_EQ(inspect("[profiles]\np = 'str'\n")[1],
            entry("p", ProfileKind::Invalid, "profile value must be a TOML table"));
}

TEST(InspectTransportProfiles, MergesDiscoveredHostsAfterLocal) {
  // `gpu1` is both configured and discovered, and the different destination shows which one won:
  // the configured entry. The discovered `local` is dropped in favour of the built-in profile.
  std::vector<ProfileEntry> entries = inspect(
      "[profiles.alpha]\ntransport = 'unix'\n[profiles.gpu1]\ntransport = 'ssh'\n"
      "destination = 'elsewhere'\n",
      {"gpu1", "local", "beta", "zed"});
  // `local` leads, and the rest are in name order with configured and discovered entries mixed.
  const std::vector<ProfileEntry> expected{
      entry("local", ProfileKind::Unix, kDefaultSocket, ProfileSource::Local),
      entry("alpha", ProfileKind::Unix, kDefaultSocket),
      entry("beta", ProfileKind::Ssh, "beta | kovd gateway --stdio", ProfileSource::AutoDetected),
      entry("gpu1", ProfileKind::Ssh, "elsewhere | kovd gateway --stdio"),
      entry("zed", ProfileKind::Ssh, "zed | kovd gateway --stdio", ProfileSource::AutoDetected),
  };
  EXPECT_EQ(entries, expected);

  // Plain sorting gives `local` no special place: it moves from index 0 to index 3, after alpha,
  // beta and gpu1.
  sort_profile_entries(entries);
  EXPECT_EQ(entries[0].name, "alpha");
  EXPECT_EQ(entries[3].name, "local");
}

TEST(SortProfileEntries, ByNameThenKindLabel) {
  // The details are serial numbers that make the new order visible. Among the entries named `a`,
  // Invalid comes before Ssh; the two ssh entries tie on name and kind and come out as given, 2
  // before 4.
  std::vector<ProfileEntry> entries{
      entry("b", ProfileKind::Unix, "1"), entry("a", ProfileKind::Ssh, "2"),
      entry("a", ProfileKind::Invalid, "3"), entry("a", ProfileKind::Ssh, "4")};
  sort_profile_entries(entries);
  std::vector<std::string> details;
  for (const auto& e : entries) details.push_back(e.detail);
  EXPECT_EQ(details, (std::vector<std::string>{"3", "2", "4", "1"}));
  // These labels appear in the text and JSON listings, so changing one changes the command's
  // output.
  EXPECT_EQ(profile_source_label(ProfileSource::AutoDetected), "auto_detected_ssh");
  EXPECT_EQ(ProfileKind{ProfileKind::Missing}.label(), "missing");
}

}  // namespace
}  // namespace kov::client
