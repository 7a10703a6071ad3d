/*
 * Checks how a client picks the transport it connects with. Most tests are rows of a table run by
 * one function, which builds a temporary HOME and an environment, resolves either the active
 * transport or a named profile, and compares the result or the error. Together the rows pin the
 * precedence: a given socket, then a configured profile or the built-in `local`, then a discovered
 * SSH host. The last tests call the lookup and the non-failing discovery directly.
 */
#include "client/config/transport_resolution.h"

#include <gtest/gtest.h>

#include <functional>

#include "client/config/transport_settings.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::env_of;
using testing::expect_error;
using testing::TempDir;

ResolvedTransport unix_transport(std::string name, std::string socket) {
  return ResolvedTransport{ResolvedTransport::Unix{std::move(name), std::move(socket)}};
}

ResolvedTransport ssh_transport(std::string name, SshProfile profile) {
  return ResolvedTransport{ResolvedTransport::Ssh{std::move(name), std::move(profile)}};
}

// Runs the real parser with its validation; tests that need invalid settings change a
// TransportConfig in code instead.
TransportConfig settings(const std::string& toml) {
  return parse_transport_config(toml, "/cfg/client.toml");
}

// One resolution with its outcome. A row sets either `expected` or `error`. In the optional fields
// `{}` means not given and "" means given but empty, and the two lead to different results.
struct Case {
  const char* name;
  TransportConfig settings;
  // Variables besides HOME; "HOME" = "" removes HOME.
  std::vector<std::pair<std::string, std::string>> env;
  // Handed to the resolver as an argument and not placed in the environment. It has no effect when
  // `profile` is set.
  std::optional<std::string> kov_socket;
  // Resolves this name instead of the active transport.
  std::optional<std::string> profile;
  // Content of .ssh/config under the temporary HOME; when empty, no file is written.
  std::string ssh_config;
  std::optional<ResolvedTransport> expected;
  // Error messages from the outermost context to the cause; used when `expected` is empty.
  std::vector<std::string> error;
};

void run_case(const Case& c) {
  // Must live until the resolution is done, because discovery reads files below it.
  TempDir home;
  if (!c.ssh_config.empty()) home.write(".ssh/config", c.ssh_config);
  Environment env;
  bool with_home = true;
  for (const auto& [k, v] : c.env) {
    // An empty HOME in the row is left out entirely, and it also stops the temporary one from
    // being added below.
    if (k == "HOME" && v.empty()) {
      with_home = false;
    } else {
      env.variables.emplace_back(k, v);
    }
  }
  if (with_home) env.variables.emplace_back("HOME", home.str());
  auto resolve = [&] {
    // A name that is present but empty still takes the first branch, which is how the row for the
    // empty name reaches the named lookup.
    return c.profile ? resolve_named_transport(c.settings, *c.profile, env)
                     : resolve_active_transport(c.settings, c.kov_socket, env);
  };
  if (c.expected) {
    // Catches the error so that a failure shows the row's name and the message, and the remaining
    // rows still run.
    try {
      EXPECT_EQ(resolve(), *c.expected) << c.name;
    } catch (const common::Error& e) {
      ADD_FAILURE() << c.name << ": " << e.message();
    }
  } else {
    expect_error(resolve, c.error, c.name);
  }
}

TEST(ResolveTransport, SocketPathsAndKovSocket) {
  // The blank destination would not survive parsing, so it is put into the settings directly. It
  // shows that the resolver validates the settings itself.
  const SshProfile broken{.destination = " "};
  TransportConfig invalid = default_transport_config();
  invalid.profiles.emplace("gpu", broken);
  TransportConfig unknown_default = default_transport_config();
  unknown_default.default_profile = "nope";
  // The socket directory comes from XDG_RUNTIME_DIR, then TMPDIR, then /tmp, and an empty variable
  // counts as unset. The trailing slash of `/var/tmp/` is not doubled. KOV_SOCKET is used before
  // the default profile is looked up, so an unknown default does no harm, but the settings are
  // validated first, so a broken profile still fails.
  const Case cases[] = {
      {"defaults use the runtime directory",
       default_transport_config(),
       {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"TMPDIR", "/var/tmp"}},
       {},
       {},
       "",
       unix_transport("local", "/run/user/1000/kov-shell/kovd.sock")},
      {"empty runtime directory, no TMPDIR",
       default_transport_config(),
       {{"XDG_RUNTIME_DIR", ""}},
       {},
       {},
       "",
       unix_transport("local", "/tmp/kov-shell/kovd.sock")},
      {"TMPDIR without a runtime directory",
       default_transport_config(),
       {{"TMPDIR", "/var/tmp/"}},
       {},
       {},
       "",
       unix_transport("local", "/var/tmp/kov-shell/kovd.sock")},
      {"empty TMPDIR counts as unset",
       default_transport_config(),
       {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", ""}},
       {},
       {},
       "",
       unix_transport("local", "/tmp/kov-shell/kovd.sock")},
      {"KOV_SOCKET wins over an unknown default profile",
       unknown_default,
       {},
       "/s/k.sock",
       {},
       "",
       unix_transport("env:KOV_SOCKET", "/s/k.sock")},
      {"KOV_SOCKET with a blank in it",
       default_transport_config(),
       {},
       "/s/a b.sock",
       {},
       "",
       unix_transport("env:KOV_SOCKET", "/s/a b.sock")},
      {"KOV_SOCKET with a leading blank",
       default_transport_config(),
       {},
       " /s/k.sock",
       {},
       "",
       {},
       {"KOV_SOCKET must not have leading or trailing whitespace"}},
      {"empty KOV_SOCKET",
       default_transport_config(),
       {},
       "",
       {},
       "",
       {},
       {"KOV_SOCKET must not be empty"}},
      {"KOV_SOCKET that is not UTF-8",
       default_transport_config(),
       {},
       "/s/\xff",
       {},
       "",
       {},
       {"KOV_SOCKET must be valid UTF-8"}},
      {"KOV_SOCKET does not hide broken settings",
       invalid,
       {},
       "/s/k.sock",
       {},
       "",
       {},
       {"transport.profiles.gpu.destination must not be empty"}},
      {"a named profile ignores KOV_SOCKET",
       default_transport_config(),
       {{"XDG_RUNTIME_DIR", "/r"}},
       "/s/k.sock",
       "local",
       "",
       unix_transport("local", "/r/kov-shell/kovd.sock")},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(ResolveTransport, ProfilesAndDiscoveredHosts) {
  // The two commands keep their defaults, which is what a discovered host must get.
  const SshProfile gpu1_default{.destination = "gpu1"};
  // Rows that remove HOME show whether discovery runs, since it fails without one. The configured
  // `gpu1` resolves anyway, and with auto-detection off the error is simply the unknown name. With
  // auto-detection on, the same lookup reports two messages: what was being resolved, then the
  // missing HOME. A host named `local` in the SSH config never replaces the unix `local`.
  const Case cases[] = {
      {"configured unix local with a socket",
       settings("[transport.profiles.local]\ntransport = 'unix'\nsocket = '/run/k.sock'\n"),
       {},
       {},
       {},
       "",
       unix_transport("local", "/run/k.sock")},
      {"profiles table without local still has the built-in one",
       settings("[transport.profiles.w]\ntransport = 'unix'\nsocket = '/w.sock'\n"),
       {{"XDG_RUNTIME_DIR", "/r"}},
       {},
       "local",
       "",
       unix_transport("local", "/r/kov-shell/kovd.sock")},
      {"configured ssh profile",
       settings("[transport.profiles.dev]\ntransport = 'ssh'\ndestination = 'me@dev'\n"
                "start_command = 'kovd start --x'\n"),
       {},
       {},
       "dev",
       "",
       ssh_transport("dev", SshProfile{"me@dev", "kovd gateway --stdio", "kovd start --x"})},
      {"default profile found among the ssh hosts",
       settings("[transport]\ndefault_profile = 'gpu1'\n"),
       {},
       {},
       {},
       "Host gpu1\n",
       ssh_transport("gpu1", gpu1_default)},
      {"a configured profile wins and discovery does not run",
       settings("[transport]\ndefault_profile = 'gpu1'\n[transport.profiles.gpu1]\n"
                "transport = 'ssh'\ndestination = 'other'\n"),
       {{"HOME", ""}},
       {},
       {},
       "",
       ssh_transport("gpu1", SshProfile{.destination = "other"})},
      {"a discovered host called local does not shadow the unix local",
       default_transport_config(),
       {{"XDG_RUNTIME_DIR", "/r"}},
       {},
       {},
       "Host local\n",
       unix_transport("local", "/r/kov-shell/kovd.sock")},
      {"unknown name with auto-detection off reads no HOME",
       settings("[transport]\nauto_detect_ssh = false\n"),
       {{"HOME", ""}},
       {},
       "gpu1",
       "Host gpu1\n",
       {},
       {"unknown client transport profile `gpu1`"}},
      {"unknown name when discovery fails",
       default_transport_config(),
       {{"HOME", ""}},
       {},
       "gpu1",
       "",
       {},
       {"auto-detect SSH profiles while resolving unknown client transport profile `gpu1`",
        "HOME is not set; set HOME or disable transport.auto_detect_ssh"}},
      {"unknown name that no host has either",
       default_transport_config(),
       {},
       {},
       "gpu2",
       "Host gpu1\n",
       {},
       {"unknown client transport profile `gpu2`"}},
      {"names are case-sensitive",
       settings("[transport]\nauto_detect_ssh = false\n"),
       {},
       {},
       "Local",
       "",
       {},
       {"unknown client transport profile `Local`"}},
      {"the empty name",
       default_transport_config(),
       {},
       {},
       "",
       "",
       {},
       {"unknown client transport profile ``"}},
      {"a host given by a discovery variable",
       settings("[transport.discovery]\nenv_hosts = ['NODES']\n"),
       {{"NODES", "n1,n2"}},
       {},
       "n2",
       "",
       ssh_transport("n2", SshProfile{.destination = "n2"})},
  };
  for (const auto& c : cases) run_case(c);
}

TEST(LookupTransportProfile, BuildsTheEffectiveTable) {
  const Environment env = env_of({{"XDG_RUNTIME_DIR", "/r"}});
  TransportConfig config = default_transport_config();
  // Settings that skipped validation: an ssh `local` gives way to the built-in one.
  config.profiles = {{"local", SshProfile{.destination = "x"}},
                     {"gpu1", SshProfile{.destination = "configured"}}};
  // The hosts are passed in ready-made, so this lookup reads no SSH config and needs no HOME.
  // `gpu1` is in both places to show that the configured profile wins.
  const HostSet hosts{"gpu1", "gpu2", "local"};
  EXPECT_EQ(lookup_transport_profile(config, "local", hosts, env),
            unix_transport("local", "/r/kov-shell/kovd.sock"));
  EXPECT_EQ(lookup_transport_profile(config, "gpu1", hosts, env),
            ssh_transport("gpu1", SshProfile{.destination = "configured"}));
  EXPECT_EQ(lookup_transport_profile(config, "gpu2", hosts, env),
            ssh_transport("gpu2", SshProfile{.destination = "gpu2"}));
  // Turning auto-detection off hides the hosts even though they are still passed in. The lookup
  // reports an unknown name as nullopt and leaves raising the error to its caller.
  config.auto_detect_ssh = false;
  EXPECT_EQ(lookup_transport_profile(config, "gpu2", hosts, env), std::nullopt);
}

TEST(DiscoverSshHostsOrWarn, NeverFails) {
  // The plain discovery throws without HOME; this variant returns an empty set, so a caller can
  // still list the configured profiles.
  EXPECT_EQ(discover_ssh_hosts_or_warn({}, env_of({})), HostSet{});
  TempDir home;
  home.write(".ssh/config", "Host a b\n");
  // With a usable HOME the result is the same as from the plain discovery.
  EXPECT_EQ(discover_ssh_hosts_or_warn({}, env_of({{"HOME", home.str()}})), (HostSet{"a", "b"}));
}

}  // namespace
}  // namespace kov::client
