/*
 * Exercises the path from environment variables to checked transport settings: finding the config
 * file, parsing its TOML text, validating the result and loading it from disk. Most tests walk a
 * table of cases, pairing an input with either an expected TransportConfig or the expected error
 * messages, outermost context first. Parsing works in stages, and the stage that refuses a text
 * shows in the message: root sections come first, then decoding into the config types, then rules
 * about the decoded values. The last test runs the whole path against a temporary directory whose
 * contents change from step to step.
 */
#include "client/config/transport_settings.h"

#include <gtest/gtest.h>

#include "client/config/client_config.h"
#include "client/config/transport_validation.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::env_of;
using testing::expect_error;
using testing::kConfigPath;
using testing::TempDir;

// An empty variable counts as unset, which is why the first case lands in HOME. A value that is
// set is used as it stands: the relative `cfg` is not made absolute, and a trailing slash on HOME
// does not double the separator.
TEST(ClientConfigPath, FollowsXdgConfigHomeThenHome) {
  struct Case {
    const char* name;
    Environment env;
    std::string path;
  };
  const Case cases[] = {
      {"empty XDG_CONFIG_HOME falls back to HOME",
       env_of({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}),
       "/home/u/.config/kov-shell/client.toml"},
      {"XDG_CONFIG_HOME wins over HOME", env_of({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/home/u"}}),
       "/x/kov-shell/client.toml"},
      {"XDG_CONFIG_HOME without HOME", env_of({{"XDG_CONFIG_HOME", "/x"}}),
       "/x/kov-shell/client.toml"},
      {"relative XDG_CONFIG_HOME", env_of({{"XDG_CONFIG_HOME", "cfg"}}),
       "cfg/kov-shell/client.toml"},
      {"trailing slash", env_of({{"HOME", "/home/u/"}}), "/home/u/.config/kov-shell/client.toml"},
      {"bytes that are not UTF-8", env_of({{"XDG_CONFIG_HOME", "/x\xff"}}),
       "/x\xff/kov-shell/client.toml"},
  };
  // Comparing native() keeps the check on raw path bytes, so the `/x\xff` case passes only if the
  // odd byte comes through unchanged.
  for (const auto& c : cases) EXPECT_EQ(client_config_path(c.env).native(), c.path) << c.name;

  // Both variables missing and both present but empty must end in the same error, since there is
  // no further fallback after HOME.
  for (const Environment& env : {env_of({}), env_of({{"XDG_CONFIG_HOME", ""}, {"HOME", ""}})}) {
    expect_error([&] { client_config_path(env); },
                 {"HOME is not set; set HOME or XDG_CONFIG_HOME to resolve kov-shell config "
                  "paths"});
  }
}

// Starts from the defaults so that a case spells out just the fields its text changes; everything
// else is then checked to have kept its default. The parameter is a plain function pointer, so the
// lambdas passed here cannot capture anything.
TransportConfig config_with(void (*change)(TransportConfig&)) {
  TransportConfig config = default_transport_config();
  change(config);
  return config;
}

TEST(ParseTransportConfig, DecodesValidFiles) {
  struct Case {
    const char* name;
    std::string text;
    TransportConfig expected;
  };
  // Missing keys keep their defaults, but a profiles table replaces the default map as a whole
  // instead of merging into it. Hence `[transport.profiles]` with nothing under it gives an empty
  // map, and a file naming just `gpu1` gives a map with that single entry.
  const Case cases[] = {
      {"empty file", "", default_transport_config()},
      {"only extensions", "[extensions]\nfoo = { command = 'x' }\n", default_transport_config()},
      {"only the default profile", "[transport]\ndefault_profile = 'gpu1'\n",
       config_with([](TransportConfig& c) { c.default_profile = "gpu1"; })},
      {"empty profiles table replaces the default map", "[transport.profiles]\n",
       config_with([](TransportConfig& c) { c.profiles.clear(); })},
      {"ssh profile with only a destination takes the default commands",
       "[transport.profiles.gpu1]\ntransport = 'ssh'\ndestination = 'gpu1.example'\n",
       config_with([](TransportConfig& c) {
         // The two commands are left to SshProfile's own member defaults, so the case holds only
         // while the parser fills in the same values.
         c.profiles = {{"gpu1", SshProfile{.destination = "gpu1.example"}}};
       })},
      {"every setting",
       "[transport]\n"
       "default_profile = 'dev'\n"
       "auto_detect_ssh = false\n"
       "[transport.discovery]\n"
       "env_hosts = ['A', 'B']\n"
       "env_endpoints = ['C']\n"
       "env_hostfiles = []\n"
       "env_bracket_ranges = ['D']\n"
       "[transport.profiles.local]\n"
       "transport = 'unix'\n"
       "socket = '/run/k.sock'\n"
       "[transport.profiles.dev]\n"
       "transport = 'ssh'\n"
       "destination = 'me@dev'\n"
       "gateway_command = 'kovd gateway --stdio --x'\n"
       "start_command = 'kovd start --y'\n",
       config_with([](TransportConfig& c) {
         c.default_profile = "dev";
         c.auto_detect_ssh = false;
         // Positional, in the order hosts, endpoints, hostfiles, bracket ranges. The empty third
         // list answers `env_hostfiles = []`; reordering the struct's members would silently shift
         // these values.
         c.discovery = {{"A", "B"}, {"C"}, {}, {"D"}};
         c.profiles = {{"local", UnixProfile{"/run/k.sock"}},
                       {"dev", SshProfile{"me@dev", "kovd gateway --stdio --x", "kovd start --y"}}};
       })},
      {"inline tables", "transport = { profiles = { w = { transport = 'unix' } } }\n",
       config_with([](TransportConfig& c) {
         // A unix profile may leave out its socket, whereas an ssh profile without a destination
         // is refused in the next test.
         c.profiles = {{"w", UnixProfile{}}};
       })},
  };
  for (const auto& c : cases) {
    // Catching here reports an unexpected refusal under the case's name and lets the remaining
    // cases run; an escaping exception would end the test at the first one.
    try {
      EXPECT_EQ(parse_transport_config(c.text, kConfigPath), c.expected) << c.name;
    } catch (const common::Error& e) {
      ADD_FAILURE() << c.name << ": " << e.message();
    }
  }
}

// Each refusal carries two messages: the context with the file's path, then the cause, which names
// the offending value or key along with what was expected.
TEST(ParseTransportConfig, RefusesFilesThatDoNotDecode) {
  struct Case {
    std::string text;
    std::string cause;
  };
  // One fault is reported per file: with both `default` and `zz` unknown, the message names
  // `default`. The `transport` tag decides which keys a profile may hold, so `destination` is
  // unknown under unix and `socket` is unknown under ssh. Tag values are case-sensitive, which is
  // why `Unix` is refused.
  const Case cases[] = {
      {"transport = 5\n", "invalid type: integer `5`, expected struct TransportConfig"},
      {"transport = [1]\n", "invalid type: sequence, expected struct TransportConfig"},
      {"[transport]\ndefault = 'x'\nzz = 1\n",
       "unknown field `default`, expected one of `default_profile`, `auto_detect_ssh`, "
       "`discovery`, `profiles`"},
      {"[transport]\nauto_detect_ssh = 'yes'\n",
       "invalid type: string \"yes\", expected a boolean"},
      {"[transport]\ndefault_profile = 5\n", "invalid type: integer `5`, expected a string"},
      {"[transport]\ndiscovery = 5\n",
       "invalid type: integer `5`, expected struct HostDiscoveryConfig"},
      {"[transport]\nprofiles = 1.5\n", "invalid type: floating point `1.5`, expected a map"},
      {"[transport.discovery]\nenv_host = []\n",
       "unknown field `env_host`, expected one of `env_hosts`, `env_endpoints`, `env_hostfiles`, "
       "`env_bracket_ranges`"},
      {"[transport.discovery]\nenv_hosts = 'HOSTS'\n",
       "invalid type: string \"HOSTS\", expected a sequence"},
      {"[transport.discovery]\nenv_hostfiles = ['F', true]\n",
       "invalid type: boolean `true`, expected a string"},
      {"[transport.profiles]\ngpu = 'x'\n",
       "invalid type: string \"x\", expected internally tagged enum TransportProfile"},
      {"[transport.profiles.gpu]\ndestination = 'x'\n", "missing field `transport`"},
      {"[transport.profiles.gpu]\ntransport = 'Unix'\n",
       "unknown variant `Unix`, expected `unix` or `ssh`"},
      {"[transport.profiles.gpu]\ntransport = 1\n",
       "invalid type: integer `1`, expected variant identifier"},
      {"[transport.profiles.gpu]\ntransport = 'unix'\ndestination = 'x'\n",
       "unknown field `destination`, expected `socket`"},
      {"[transport.profiles.gpu]\ntransport = 'unix'\nsocket = 5\n",
       "invalid type: integer `5`, expected path string"},
      {"[transport.profiles.gpu]\ntransport = 'ssh'\ndestination = 'x'\nsocket = '/s'\n",
       "unknown field `socket`, expected one of `destination`, `gateway_command`, "
       "`start_command`"},
      {"[transport.profiles.gpu]\ntransport = 'ssh'\n", "missing field `destination`"},
      {"[transport.profiles.gpu]\ntransport = 'ssh'\ndestination = ['x']\n",
       "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    expect_error([&] { parse_transport_config(c.text, kConfigPath); },
                 {"parse config /cfg/client.toml", c.cause}, c.text);
  }
}

// Top-level names are checked before anything inside the sections is decoded, and this refusal is
// a single message that already includes the path.
TEST(ParseTransportConfig, ChecksRootSectionsFirst) {
  struct Case {
    std::string text;
    std::string message;
  };
  // `zeta` stands first in the text, yet the error names `alpha`: the choice follows name order,
  // not file order. Names are matched by exact case, so `[Transport]` is as unknown as any other
  // word.
  const Case cases[] = {
      {"zeta = 1\nalpha = 2\n",
       "unknown top-level client config section `alpha` in /cfg/client.toml; supported top-level "
       "sections: extensions, transport"},
      {"[Transport]\n",
       "unknown top-level client config section `Transport` in /cfg/client.toml; supported "
       "top-level sections: extensions, transport"},
  };
  for (const auto& c : cases) {
    expect_error([&] { parse_transport_config(c.text, kConfigPath); }, {c.message}, c.text);
  }
  // A syntax error anywhere, the extensions section included, is a root-section error.
  // A key nested tens of thousands of levels deep would exhaust the reader's stack: refused.
  std::string deep = "[transport]\nx";
  // Builds one dotted key, `x.a.a.a` and so on, in which each `.a` opens another nested table.
  for (int i = 0; i < 60000; ++i) deep += ".a";
  deep += " = 1\n";
  // An unclosed header, a key without a value, a duplicate key and the deep key. In the third text
  // `a` is also no valid transport field, but the duplicate is found first, while the text is
  // still being read.
  for (std::string text : {std::string("[transport\n"), std::string("[extensions]\nx = \n"),
                           std::string("[transport]\na = 1\na = 2\n"), deep}) {
    // The second message is the reader's own detail and is merely counted, so the check is written
    // out here instead of listing exact messages for expect_error.
    try {
      parse_transport_config(text, kConfigPath);
      // Reached only when the parser accepted the text, because a throw jumps straight to the
      // handler.
      ADD_FAILURE() << text;
    } catch (const common::Error& e) {
      // An ASSERT, because the next line indexes the list; on a mismatch it leaves the test and
      // the later texts are not tried.
      ASSERT_EQ(e.messages().size(), 2u) << text;
      EXPECT_EQ(e.messages()[0], "parse config root sections /cfg/client.toml") << text;
    }
  }
}

// These texts are well-formed and decode without trouble; they are refused for what the values
// say. The message names the setting by its dotted path and carries no file context.
TEST(ParseTransportConfig, ValidatesTheDecodedSettings) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Emptiness is judged after trimming, so two spaces count as empty rather than as stray
  // whitespace. Trimming follows Unicode, so a no-break space at the end of `local` is caught, as
  // is a newline ending a command. Where several rules are broken one is reported: an ssh profile
  // called `local` wins over an empty profile name in the same file. A name containing a dot is
  // printed without quotes, giving `transport.profiles.a.b.destination`.
  const Case cases[] = {
      {"[transport]\ndefault_profile = ''\n", "transport.default_profile must not be empty"},
      {"[transport]\ndefault_profile = '  '\n", "transport.default_profile must not be empty"},
      {"[transport]\ndefault_profile = ' local'\n",
       "transport.default_profile must not have leading or trailing whitespace"},
      {"[transport]\ndefault_profile = \"local\\u00a0\"\n",
       "transport.default_profile must not have leading or trailing whitespace"},
      {"[transport.profiles.local]\ntransport = 'ssh'\ndestination = 'x'\n"
       "[transport.profiles.'']\ntransport = 'unix'\n",
       "transport.profiles.local is reserved for unix transport"},
      {"[transport.profiles.'']\ntransport = 'unix'\n[transport.profiles.' gpu']\n"
       "transport = 'unix'\n",
       "transport profile names must not be empty"},
      {"[transport.profiles.' gpu']\ntransport = 'unix'\n",
       "transport profile names must not have leading or trailing whitespace"},
      {"[transport.profiles.gpu1]\ntransport = 'ssh'\ndestination = '  '\n",
       "transport.profiles.gpu1.destination must not be empty"},
      {"[transport.profiles.gpu1]\ntransport = 'ssh'\ndestination = '-oProxyCommand=x'\n",
       "transport.profiles.gpu1.destination must not begin with `-`, which ssh would read as an "
       "option"},
      {"[transport.profiles.gpu1]\ntransport = 'ssh'\ndestination = 'g'\ngateway_command = ''\n",
       "transport.profiles.gpu1.gateway_command must not be empty"},
      {"[transport.profiles.gpu1]\ntransport = 'ssh'\ndestination = 'g'\n"
       "start_command = \"kovd start\\n\"\n",
       "transport.profiles.gpu1.start_command must not have leading or trailing whitespace"},
      {"[transport.profiles.dev]\ntransport = 'unix'\nsocket = ' /run/k.sock'\n",
       "transport.profiles.dev.socket must not have leading or trailing whitespace"},
      {"[transport.profiles.'a.b']\ntransport = 'ssh'\ndestination = ''\n",
       "transport.profiles.a.b.destination must not be empty"},
  };
  for (const auto& c : cases) {
    expect_error([&] { parse_transport_config(c.text, kConfigPath); }, {c.message}, c.text);
  }
}

// The first value breaks two rules, a leading space and a byte that is not UTF-8, and the encoding
// error must win. The second is U+3000, the ideographic space: valid UTF-8 that trims to nothing
// and so counts as empty.
TEST(ValidateTextSetting, ChecksUtf8BeforeTrimming) {
  expect_error([] { validate_text_setting("KOV_SOCKET", " \xff"); },
               {"KOV_SOCKET must be valid UTF-8"});
  expect_error([] { validate_text_setting("KOV_SOCKET", "\xe3\x80\x80"); },
               {"KOV_SOCKET must not be empty"});
  // Inner spaces are allowed; the check is simply that this call does not throw.
  validate_text_setting("KOV_SOCKET", "/run/a b.sock");
}

// The steps build on each other in one directory, with the same environment throughout, so their
// order matters.
TEST(LoadTransportSettings, ReadsTheUsersFile) {
  TempDir dir;
  const Environment env = env_of({{"XDG_CONFIG_HOME", dir.str("config")}});
  // No kov-shell directory, then no file: the defaults.
  EXPECT_EQ(load_transport_settings(env), default_transport_config());
  std::filesystem::create_directories(dir.path() / "config/kov-shell");
  EXPECT_EQ(load_transport_settings(env), default_transport_config());

  dir.write("config/kov-shell/client.toml", "[transport]\ndefault_profile = 'w'\n");
  // Seeing `w` here shows that the file is read again on each call, as the two earlier calls with
  // this environment returned the defaults.
  EXPECT_EQ(load_transport_settings(env).default_profile, "w");

  const std::string path = dir.str("config/kov-shell/client.toml");
  // The bad byte sits inside a quoted value, but the error says `read config`, not `parse config`:
  // encoding is checked before the text reaches the parser.
  dir.write("config/kov-shell/client.toml", "[transport]\ndefault_profile = '\xff'\n");
  expect_error([&] { load_transport_settings(env); },
               {"read config " + path, "file content is not valid UTF-8"});

  // The file has to go first, since a directory cannot be created where a regular file has the
  // same name.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  // Only a missing file means defaults. Something that exists but cannot be read is an error;
  // reading a directory gives EISDIR, which is 21 on Linux.
  expect_error([&] { load_transport_settings(env); },
               {"read config " + path, "Is a directory (os error 21)"});
}

}  // namespace
}  // namespace kov::client
