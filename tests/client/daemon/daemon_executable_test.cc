/*
 * Checks the ordered list of programs the client may try as its daemon. The list is worked out
 * from a CandidateSources value, so most tests fill in the executable path, argv[0] and current
 * directory by hand; two tests gather it from an environment and the running process. An explicit
 * daemon path replaces the whole search; otherwise existing files near the client come first and
 * the bare names come last.
 */
#include "client/daemon/daemon_executable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using ::testing::ElementsAre;
using testing::TempDir;
namespace fs = std::filesystem;

// A kovd sits right beside the client, yet it must not appear: a setting that is present, even an
// empty one, is the only candidate and is not checked for existence.
TEST(DaemonExecutableCandidates, DaemonBinAloneEvenWhenMissingOrEmpty) {
  TempDir dir;
  dir.write("bin/kovd", "");
  for (const std::string value : {"/nowhere/kovd", ""}) {
    CandidateSources sources{.daemon_bin = value, .current_exe = dir.path() / "bin/kov-client"};
    EXPECT_THAT(daemon_executable_candidates(sources), ElementsAre(value));
  }
}

TEST(DaemonExecutableCandidates, DaemonBinThatIsNotUtf8CountsAsUnset) {
  Environment env{{{"KOV_DAEMON_BIN", "\xff"}}};
  EXPECT_EQ(process_candidate_sources(env).daemon_bin, std::nullopt);
  // Unlike the undecodable value above, an empty one is kept as an engaged optional, which matters
  // because it still suppresses the search.
  env.variables = {{"KOV_DAEMON_BIN", ""}};
  EXPECT_EQ(process_candidate_sources(env).daemon_bin, "");
}

TEST(DaemonExecutableCandidates, ProgramsNextToTheClientThenBareNames) {
  TempDir dir;
  dir.write("bin/kov-client", "");
  dir.write("bin/kovd", "");
  fs::create_directories(dir.path() / "bin/kov-daemon");  // a directory is no program
  const std::string bin = dir.str("bin");
  const fs::path client = dir.path() / "bin/kov-client";
  // Started by its bare name from the search path: argv[0] adds nothing.
  EXPECT_THAT(daemon_executable_candidates(
                  {.current_exe = client, .argv0 = "kov-client", .current_dir = "/"}),
              ElementsAre(bin + "/kovd", "kovd", "kov-daemon"));
  // The same path through argv[0] is listed once; a relative argv[0] joins the current dir.
  EXPECT_THAT(daemon_executable_candidates({.current_exe = client, .argv0 = client.string()}),
              ElementsAre(bin + "/kovd", "kovd", "kov-daemon"));
  // No executable path is given here, so argv[0] alone, joined to the current directory, has to
  // lead to `bin`.
  EXPECT_THAT(daemon_executable_candidates({.argv0 = "bin/kov-client", .current_dir = dir.path()}),
              ElementsAre(bin + "/kovd", "kovd", "kov-daemon"));
  // A relative argv[0] without a current directory, or naming no file, adds nothing.
  EXPECT_THAT(daemon_executable_candidates({.argv0 = "bin/kov-client"}),
              ElementsAre("kovd", "kov-daemon"));
  EXPECT_THAT(daemon_executable_candidates({.argv0 = "bin/missing", .current_dir = dir.path()}),
              ElementsAre("kovd", "kov-daemon"));
}

// The client's own directory comes before its parent, and within a directory kovd comes before
// kov-daemon. `deps` holds no kovd, so its only entry is kov-daemon, followed by both files from
// `target`.
TEST(DaemonExecutableCandidates, DepsDirectoryAddsItsParent) {
  TempDir dir;
  dir.write("target/deps/kov-client", "");
  dir.write("target/deps/kov-daemon", "");
  dir.write("target/kovd", "");
  dir.write("target/kov-daemon", "");
  EXPECT_THAT(daemon_executable_candidates({.current_exe = dir.path() / "target/deps/kov-client"}),
              ElementsAre(dir.str("target/deps/kov-daemon"), dir.str("target/kovd"),
                          dir.str("target/kov-daemon"), "kovd", "kov-daemon"));
}

// The two directories each hold a kovd, and both must be listed. Resolving the link in argv[0]
// alone would lose the one in `links`.
TEST(DaemonExecutableCandidates, LinkTargetFirstThenTheLinkItself) {
  TempDir dir;
  dir.write("real/kov-client", "");
  dir.write("real/kovd", "");
  dir.write("links/kovd", "");
  fs::create_symlink(dir.path() / "real/kov-client", dir.path() / "links/kov-client");
  // The current executable is reported with links resolved; argv[0] is the link.
  EXPECT_THAT(daemon_executable_candidates({.current_exe = dir.path() / "real/kov-client",
                                            .argv0 = dir.str("links/kov-client")}),
              ElementsAre(dir.str("real/kovd"), dir.str("links/kovd"), "kovd", "kov-daemon"));
}

TEST(DaemonExecutableCandidates, ThisProcessFindsItsOwnDirectory) {
  // Only the variables are empty; the executable path and argv[0] still come from the running test
  // process.
  const CandidateSources sources = process_candidate_sources(Environment{});
  ASSERT_TRUE(sources.current_exe);
  // Ties the test to the name of its own binary, so renaming that build target means changing this
  // string too.
  EXPECT_EQ(sources.current_exe->filename(), "client_daemon_test");
  ASSERT_TRUE(sources.argv0);
  EXPECT_THAT(daemon_executable_candidates(Environment{{{"KOV_DAEMON_BIN", "/x/kovd"}}}),
              ElementsAre("/x/kovd"));
}

}  // namespace
}  // namespace kov::client
