/*
 * Checks how names of SSH hosts are gathered from the SSH config, environment variables and host
 * files. The first tests cover the pieces: the filter for a single name, the extraction of a host
 * from an endpoint, and the expansion of bracket ranges. The later ones run the whole discovery
 * against a temporary HOME and a hand-built environment, so the machine's own settings play no
 * part. Results are sets, so duplicates collapse and order does not matter.
 */
#include "client/config/host_discovery.h"

#include <gtest/gtest.h>

#include "common/logging.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::env_of;
using testing::expect_error;
using testing::TempDir;

TEST(IsDiscoverableHost, AcceptsPlainNamesOnly) {
  // Outer blanks are ignored but inner ones reject the name. Patterns, loopback names in any
  // letter case, names made of digits alone and non-ASCII names are refused. A leading dash is
  // refused because ssh would read such a name as an option.
  const std::pair<const char*, bool> cases[] = {
      {"gpu1", true},         {"node-01.cluster", true},
      {"fe80::1", true},      {"a_b:c", true},
      {" gpu1 ", true},       {"", false},
      {"  ", false},          {"!", false},
      {"*", false},           {"?", false},
      {"!gpu", false},        {"node*", false},
      {"b?ild", false},       {"gpu 1", false},
      {"gpu/1", false},       {"user@gpu", false},
      {"::1", false},         {"127.0.0.1", false},
      {"LocalHost", false},   {"12345", false},
      {"-oProxy", false},     {"-v", false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& [text, accepted] : cases)
    EXPECT_EQ(is_discoverable_host(text), accepted) << text;
}

TEST(EndpointHost, TakesTheHostOutOfAnEndpoint) {
  struct Case {
    const char* text;
    HostSet hosts;
  };
  const Case cases[] = {
      {"gpu1", {"gpu1"}},
      {"'gpu1'", {"gpu1"}},
      {"[\"gpu1\"", {"gpu1"}},
      {"https://gpu1.example:8443/api/v1", {"gpu1.example"}},
      {"tcp://node7:22", {"node7"}},
      {"https://[fe80::1]:8443/x", {"fe80::1"}},
      {"[fe80::2", {"fe80::2"}},
      {"fe80::1:22", {"fe80::1:22"}},
      {"gpu:abc", {"gpu:abc"}},
      {"gpu:", {"gpu"}},
      {"ftp://gpu", {"ftp"}},
      {"HTTPS://gpu", {"HTTPS"}},
      {"[fe80::9]:22", {}},
      {"localhost:80", {}},
      {"10.0.0.1", {"10.0.0.1"}},
      {"'\"'", {}},
      {"/path", {}},
      {"https://[]:80", {}},
      {"-x:22", {}},
  };
  for (const auto& c : cases) {
    // The host is delivered through this set, so a new one per case keeps earlier results out.
    HostSet hosts;
    endpoint_host(c.text, hosts);
    EXPECT_EQ(hosts, c.hosts) << c.text;
  }
}

TEST(ExpandBracketRanges, ExpandsOneGroupPerPiece) {
  struct Case {
    const char* value;
    std::vector<std::string> names;
  };
  // Numbers are zero-filled to the width of the wider end as written: `1-10` gives 01 to 10, and
  // `+1-+2` gives 01 and 02 because the sign counts. Commas outside brackets separate pieces, and
  // just the first group of a piece is expanded. Items that are reversed, lack an end or exceed 64
  // bits are dropped, while text without a closed group is kept as it stands.
  const Case cases[] = {
      {"gpu[01-03,07]", {"gpu01", "gpu02", "gpu03", "gpu07"}},
      {"n[1-10]x",
       {"n01x", "n02x", "n03x", "n04x", "n05x", "n06x", "n07x", "n08x", "n09x", "n10x"}},
      {"n[1-3]", {"n1", "n2", "n3"}},
      {"n[+1-+2]", {"n01", "n02"}},
      {"a[1-2],b[3], login ,,", {"a1", "a2", "b3", "login"}},
      {"a[1-2][3-4]", {"a1[3-4]", "a2[3-4]"}},
      {"a[1,,x y]", {"a1", "ax y"}},
      {"n[3-1]", {}},
      {"n[a-2,1-b,-2,1-]", {}},
      {"n[1-99999999999999999999]", {}},
      {"gpu[", {"gpu["}},
      {"gpu]1[", {"gpu]1["}},
      {"[1-2]", {"1", "2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_bracket_ranges(c.value), c.names) << c.value;

  // Both ends count, so 0 to 4096 is 4097 names and needs the raised limit. Under the default
  // limit, 1 to 5000 is dropped whole, not cut short.
  EXPECT_EQ(expand_bracket_ranges("n[0-4096]", 5000).size(), 4097u);
  EXPECT_TRUE(expand_bracket_ranges("n[1-5000]").empty());
}

TEST(ExpandBracketRanges, AmplificationIsBounded) {
  // Zero-filled numbers are at most 20 digits wide: enough for every 64-bit number.
  EXPECT_EQ(expand_bracket_ranges("n[00000000000000000001-2]"),
            (std::vector<std::string>{"n00000000000000000001", "n00000000000000000002"}));
  EXPECT_TRUE(expand_bracket_ranges("n[000000000000000000001-2]").empty());
  // Filling to this width would turn a value of about 64 KiB into 4097 names of 65535 digits,
  // roughly 268 million characters.
  EXPECT_TRUE(expand_bracket_ranges("h[" + std::string(65535, '0') + "-4096]").empty());

  // However many ranges a value holds, no more names come out than asked for.
  std::string many = "h[";
  // Unbounded, this would be 9000 times 4097, about 36.9 million names. The trailing comma leaves
  // an empty item, which adds nothing.
  for (int i = 0; i < 9000; ++i) many += "0-4096,";
  many += "]";
  EXPECT_EQ(expand_bracket_ranges(many).size(), kMaxDiscoveredNames);
  // The limit spans all pieces of the value: 4097 names come from `a`, which leaves room for 903
  // from `b`.
  EXPECT_EQ(expand_bracket_ranges("a[0-4096],b[0-4096]", 5000).size(), 5000u);
  EXPECT_EQ(expand_bracket_ranges("a,b,c", 2), (std::vector<std::string>{"a", "b"}));
}

TEST(DiscoverSshHosts, NeedsHome) {
  // An empty HOME counts as unset, and HOME is required even when no discovery variable is
  // configured.
  for (const Environment& env : {env_of({}), env_of({{"HOME", ""}})}) {
    expect_error([&] { discover_ssh_hosts({}, env); },
                 {"HOME is not set; set HOME or disable transport.auto_detect_ssh"});
  }
}

TEST(DiscoverSshHosts, ReadsHostLinesOfTheSshConfig) {
  TempDir home;
  const Environment env = env_of({{"HOME", home.str()}});
  // A missing SSH config is normal and gives no hosts.
  EXPECT_EQ(discover_ssh_hosts({}, env), HostSet{});

  // The keyword matches in any letter case but must be followed by a blank, so `Host=ignored` is
  // skipped. Negated names, patterns and names with a leading dash are dropped one by one, and the
  // rest of their line still counts. `Include` is not followed. `localhost` is kept here, although
  // the filter for plain names refuses it.
  home.write(".ssh/config",
             "# comment\n"
             "HOST gpu1 !gpu2 node* build? # trailing comment\n"
             "  host localhost\tbox\r\n"
             "Host=ignored\n"
             "Match host matched\n"
             "Include other\n"
             "Hostname notahost\n"
             "Host -oProxyCommand=x -v zeta\n"
             "#Host commented\n"
             "host\n"
             "Host last");
  EXPECT_EQ(discover_ssh_hosts({}, env), (HostSet{"box", "gpu1", "last", "localhost", "zeta"}));

  std::filesystem::remove(home.path() / ".ssh/config");
  // A directory at that path exists but cannot be read, which is an error, unlike the missing file
  // above.
  std::filesystem::create_directories(home.path() / ".ssh/config");
  expect_error([&] { discover_ssh_hosts({}, env); },
               {"read config " + home.str(".ssh/config"), "Is a directory (os error 21)"});
}

TEST(DiscoverSshHosts, ReadsTheNamedVariablesAndFiles) {
  TempDir home;
  home.write("hosts.txt", "# nodes\nnode1 node2:22 # more\n\n  https://node3/x\nlocalhost\n");
  HostDiscoveryConfig config;
  config.env_hosts = {"JOB_HOSTS", "BOTH"};
  config.env_endpoints = {"ENDPOINTS", "BOTH"};
  config.env_hostfiles = {"HOSTFILE"};
  config.env_bracket_ranges = {"RANGES"};
  // Lists may be wrapped in brackets and quotes and split by commas, semicolons or Unicode blanks
  // such as U+3000. `ENDPOINTS` appears twice and both values are used. `12[1-2]` and `[7-8]`
  // expand to bare digits, which the name filter refuses. `UNNAMED` and `job_hosts` are not
  // configured, so they are never read; variable names are case-sensitive.
  const Environment env = env_of({
      {"HOME", home.str()},
      {"JOB_HOSTS", "['a1', 'a2'];a3\u3000a4"},
      {"ENDPOINTS", " https://e1.example:443/p, tcp://[fe80::9]:22 "},
      {"BOTH", "b1,localhost"},
      {"HOSTFILE", " " + home.str("hosts.txt") + " "},
      {"RANGES", "r[01-02],12[1-2], x[1 ],, [7-8]"},
      {"UNNAMED", "u1"},
      {"job_hosts", "lower"},
      {"ENDPOINTS", "second"},
  });
  EXPECT_EQ(discover_ssh_hosts(config, env),
            (HostSet{"a1", "a2", "a3", "a4", "b1", "e1.example", "fe80::9", "node1", "node2",
                     "node3", "r01", "r02", "second"}));
}

TEST(DiscoverSshHosts, NamesOfOneDiscoveryAreBoundedWithAWarning) {
  common::init_logging();
  TempDir home;
  std::string many_hosts;
  for (int i = 0; i < 3000; ++i) many_hosts += "host" + std::to_string(i) + "\n";
  home.write("hosts.txt", many_hosts);
  HostDiscoveryConfig config;
  config.env_hostfiles = {"HOSTFILE"};
  config.env_bracket_ranges = {"RANGES"};
  std::string ranges = "n[";
  for (int i = 0; i < 9000; ++i) ranges += "0-4096,";
  ranges += "]";
  const Environment env =
      env_of({{"HOME", home.str()}, {"HOSTFILE", home.str("hosts.txt")}, {"RANGES", ranges}});
  ::testing::internal::CaptureStderr();
  const HostSet hosts = discover_ssh_hosts(config, env);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(hosts.size(), kMaxDiscoveredNames);
  EXPECT_TRUE(hosts.contains("host2999"));
  // The host file is read before the ranges and supplies 3000 names, which leaves 4096 - 3000 =
  // 1096 places: n0 to n1095 fit and n1096 is the first one dropped.
  EXPECT_TRUE(hosts.contains("n1095"));
  EXPECT_FALSE(hosts.contains("n1096"));
  EXPECT_NE(log.find("ssh host discovery produced too many names; the rest are dropped"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("limit=4096"), std::string::npos) << log;

  // Within the bound nothing is said.
  ::testing::internal::CaptureStderr();
  // HOSTFILE is configured but unset here, and that is skipped without an error or a warning.
  EXPECT_EQ(discover_ssh_hosts(config, env_of({{"HOME", home.str()}, {"RANGES", "n[1-2]"}})),
            (HostSet{"n1", "n2"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(DiscoverSshHosts, SkipsValuesThatAreNotText) {
  TempDir home;
  HostDiscoveryConfig config;
  config.env_hosts = {"H"};
  // The first value is not valid UTF-8 and is skipped alone; the second value of the same variable
  // still counts.
  EXPECT_EQ(discover_ssh_hosts(config, env_of({{"HOME", home.str()}, {"H", "a\xff"}, {"H", "b"}})),
            HostSet{"b"});
}

TEST(DiscoverSshHosts, FailsOnAMissingHostFile) {
  TempDir home;
  HostDiscoveryConfig config;
  config.env_hosts = {"H"};
  config.env_hostfiles = {"F"};
  const std::string missing = home.str("nope");
  // A host file the user named must exist, unlike the SSH config. Its absence fails the whole
  // discovery, even though `H` supplied a host.
  expect_error(
      [&] {
        discover_ssh_hosts(config, env_of({{"HOME", home.str()}, {"H", "a"}, {"F", missing}}));
      },
      {"configured hostfile " + missing + " does not exist"});
  std::filesystem::create_directories(home.path() / "dir");
  expect_error(
      [&] {
        discover_ssh_hosts(config, env_of({{"HOME", home.str()}, {"F", home.str("dir")}}));
      },
      {"read config " + home.str("dir"), "Is a directory (os error 21)"});
}

}  // namespace
}  // namespace kov::client
