/*
 * Checks path comparison and search path handling on plain strings, then the executable test and
 * the candidate list on real files. The file tests build their tree through a fixture that gives
 * each test its own temporary directory and removes it afterwards. Expected paths are therefore
 * built from that directory's name at run time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/search_path.h"
#include "front/first_party_candidates.h"
#include "front/path_identity.h"

namespace kov::front {
namespace {

TEST(PathIdentity, SameComponentsAreTheSamePath) {
  struct Case {
    std::string a, b;
    bool same;
  };
  // The comparison is by components and never resolves "..", so "a/../b" differs from "b". A "."
  // inside or at the end is ignored, but a leading one counts: "./a" is not "a", and "" is not
  // ".".
  const Case cases[] = {
      {"/a/b", "/a/b", true},   {"/a//b", "/a/b", true}, {"/a/b/", "/a/b", true},
      {"/a/./b", "/a/b", true}, {"a/.", "a", true},      {"./a/./b", "./a//b/", true},
      {"./a", "a", false},      {"/a", "a", false},      {"a/../b", "b", false},
      {"/a/b", "/a/c", false},  {"", ".", false},        {".", "./", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " " << c.b;
  }
}

TEST(SearchPath, ElementsAndJoins) {
  using Elements = std::vector<std::string>;
  // Empty elements are kept, so an empty string gives one element, not none.
  EXPECT_EQ(common::split_search_path(""), Elements{""});
  EXPECT_EQ(common::split_search_path("/a:/b"), (Elements{"/a", "/b"}));
  EXPECT_EQ(common::split_search_path(":/a::/b:"), (Elements{"", "/a", "", "/b", ""}));

  // An empty element means the current directory; the "./" keeps a slash in the result, so it is
  // not taken for a bare command name.
  EXPECT_EQ(common::join_search_element("", "kov-x"), "./kov-x");
  EXPECT_EQ(common::join_search_element("/bin", "kov-x"), "/bin/kov-x");
  EXPECT_EQ(common::join_search_element("/bin/", "kov-x"), "/bin/kov-x");
  EXPECT_EQ(common::join_search_element("rel", "kov-x"), "rel/kov-x");
}

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kov-front-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Creates parent directories as needed and returns the full path. The mode is set by chmod after
  // writing, because a stream cannot ask for execute bits and the umask would alter a creation
  // mode.
  std::string file(const std::string& rel, mode_t mode) {
    std::string path = root_ + "/" + rel;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
    return path;
  }

  std::string root_;
};

TEST_F(TempTree, ExecutableFiles) {
  EXPECT_TRUE(common::is_executable_file(file("a", 0700)));
  // Any one execute bit is enough, whoever it belongs to: 0601 has it for others only, 0610 for
  // the group only.
  EXPECT_TRUE(common::is_executable_file(file("b", 0601)));
  EXPECT_TRUE(common::is_executable_file(file("c", 0610)));
  EXPECT_FALSE(common::is_executable_file(file("d", 0644)));
  std::filesystem::create_directories(root_ + "/dir");
  EXPECT_FALSE(common::is_executable_file(root_ + "/dir"));
  EXPECT_FALSE(common::is_executable_file(root_ + "/missing"));
  EXPECT_FALSE(common::is_executable_file(root_ + "/a/below"));
  // The length 4 keeps the NUL and the "x" in the string. A C call would stop at the NUL and find
  // the executable "/a", so such a path must be refused.
  EXPECT_FALSE(common::is_executable_file(root_ + std::string("/a\0x", 4)));
  std::filesystem::create_symlink(root_ + "/a", root_ + "/link");
  EXPECT_TRUE(common::is_executable_file(root_ + "/link"));
}

TEST_F(TempTree, FirstPartyCandidatesInOrderWithoutRepeats) {
  file("tools/deps/kov-client", 0755);
  file("tools/kov-client", 0755);
  file("path1/kov-client", 0644);
  file("path2/kov-client", 0755);
  const std::string exe = root_ + "/tools/deps/kov";
  const std::string path = root_ + "/path1:" + root_ + "/tools/deps/:" + root_ + "/path2";

  using Candidates = FirstPartyCandidates;
  // The search path skips path1, whose file is not executable, and stops at tools/deps. That hit
  // repeats the first candidate and is dropped, so path2 is not listed. The bare name comes last.
  EXPECT_EQ(
      first_party_candidates("kov-client", exe, path),
      (Candidates{root_ + "/tools/deps/kov-client", root_ + "/tools/kov-client", "kov-client"}));
  EXPECT_EQ(first_party_candidates("kov-client", exe, root_ + "/path1:" + root_ + "/path2"),
            (Candidates{root_ + "/tools/deps/kov-client", root_ + "/tools/kov-client",
                        root_ + "/path2/kov-client", "kov-client"}));
  EXPECT_EQ(first_party_candidates("kov-client", std::nullopt, path),
            (Candidates{root_ + "/tools/deps/kov-client", "kov-client"}));
  // Neither path1 nor the directory above it holds an executable kov-client, so only the bare name
  // is left.
  EXPECT_EQ(first_party_candidates("kov-client", root_ + "/path1/kov", std::nullopt),
            (Candidates{"kov-client"}));
  EXPECT_EQ(first_party_candidates("kov-tui", exe, path), (Candidates{"kov-tui"}));
}

}  // namespace
}  // namespace kov::front
