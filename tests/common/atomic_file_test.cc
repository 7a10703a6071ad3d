/*
 * Checks replacing a file's contents in one step, against real files in a temporary directory that
 * is new for each test. Most tests go through replace_file_atomically, and one takes
 * AtomicReplacement and its commit apart to see the state in between. The results are then read
 * back from the file system: contents with read, permissions with mode_of, and the whole directory
 * listing with names, which would show a stray temporary file. Failures come from real conditions
 * such as a link loop, a FIFO, a size limit or a directory that is missing or read-only.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/error.h"
#include "tests/common/file_size_limit.h"

namespace kov::common {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  AtomicFileTest() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable string of its
    // own and not a literal.
    std::string pattern = (fs::temp_directory_path() / "kov-atomic-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~AtomicFileTest() override {
    // A test may leave the directory at 0500, in which an ordinary user can remove nothing. The
    // owner bits have to come back before remove_all, which would otherwise throw inside a
    // destructor.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  fs::path path(const std::string& name) const { return dir_ / name; }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void write(const fs::path& file, const std::string& contents) {
    std::ofstream(file, std::ios::binary) << contents;
  }
  static mode_t mode_of(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    // Drops the file type bits and keeps the permission, set-id and sticky bits: 0100640 for a
    // regular file becomes 0640, comparable with what chmod was given.
    return st.st_mode & 07777;
  }
  // Only the named files: no temporary file is left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    // directory_iterator promises no order, so the names are sorted to compare with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, CreatesAndReplacesKeepingTheMode) {
  const fs::path file = path("client.toml");
  replace_file_atomically(file, "first\n");
  EXPECT_EQ(read(file), "first\n");
  // The umask can only be read by setting it, so it is changed and put back at once. With a umask
  // of 022 the expected mode is 0666 & ~022 = 0644.
  mode_t umask_now = ::umask(022);
  ::umask(umask_now);
  EXPECT_EQ(mode_of(file), 0666 & ~umask_now);

  // 0640 is not what a new file gets under the common umask of 022, so a replacement that took the
  // default mode instead of the old file's would show.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  replace_file_atomically(file, "second, longer than the first\n");
  EXPECT_EQ(read(file), "second, longer than the first\n");
  EXPECT_EQ(mode_of(file), 0640u);
  replace_file_atomically(file, "");
  EXPECT_EQ(read(file), "");
  // read also gives "" for a file that is not there, so this listing is what proves the emptied
  // file still exists.
  EXPECT_EQ(names(), std::vector<std::string>{"client.toml"});
}

// A fixed mode holds for a new file whatever the umask, and replaces an existing file's mode.
TEST_F(AtomicFileTest, AGivenModeIsTheFileModeWhateverItWas) {
  // This umask would cut 0644 down to 0600, so the mode seen below cannot come from a plain
  // create.
  const mode_t old_umask = ::umask(077);
  replace_file_atomically(path("wide"), "x", 0644);
  ::umask(old_umask);
  EXPECT_EQ(mode_of(path("wide")), 0644u);

  const fs::path file = path("input-history.json");
  write(file, "[]");
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  replace_file_atomically(file, "[\"a\"]", 0600);
  EXPECT_EQ(read(file), "[\"a\"]");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(names(), (std::vector<std::string>{"input-history.json", "wide"}));
}

TEST_F(AtomicFileTest, WritesThroughSymbolicLinks) {
  fs::create_directory(path("real"));
  write(path("real/client.toml"), "old\n");
  ASSERT_EQ(::chmod(path("real/client.toml").c_str(), 0600), 0);
  // A relative target is resolved from the directory holding the link, not from the working
  // directory. The next link is absolute, so the chain covers both kinds.
  fs::create_symlink("real/client.toml", path("middle"));
  fs::create_symlink(path("middle"), path("client.toml"));

  replace_file_atomically(path("client.toml"), "new\n");
  // Renaming a new file over the link itself would leave a regular file here and the real one
  // unchanged.
  EXPECT_TRUE(fs::is_symlink(path("client.toml")));
  EXPECT_TRUE(fs::is_symlink(path("middle")));
  EXPECT_EQ(read(path("real/client.toml")), "new\n");
  EXPECT_EQ(mode_of(path("real/client.toml")), 0600u);

  // A link to a file that does not exist yet creates that file.
  fs::create_symlink("real/later.toml", path("dangling"));
  replace_file_atomically(path("dangling"), "made\n");
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_EQ(read(path("real/later.toml")), "made\n");

  fs::create_symlink("loop", path("loop"));
  try {
    replace_file_atomically(path("loop"), "x");
    ADD_FAILURE() << "a link to itself was written";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Too many levels of symbolic links (os error 40)");
  }
}

TEST_F(AtomicFileTest, WhatIsNotARegularFileIsNeverReplaced) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink(path("fifo"), path("link"));
  // The second round relies on the first having left both the FIFO and the link in place.
  for (const char* name : {"fifo", "link"}) {
    SCOPED_TRACE(name);
    try {
      replace_file_atomically(path(name), "new\n", 0600);
      ADD_FAILURE() << "replaced";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "link"}));
  }
}

// The two steps apart: the new file exists only beside the target until it is committed, and a
// replacement given up leaves the old file and nothing else.
TEST_F(AtomicFileTest, AReplacementTakesPlaceOnlyWhenCommitted) {
  const fs::path file = path("input-history.json");
  write(file, "old");
  {
    AtomicReplacement given_up(file, 0600);
    // The target and the temporary file, which the constructor has already made. Leaving the block
    // without a commit removes the latter.
    EXPECT_EQ(names().size(), 2u);
  }
  EXPECT_EQ(read(file), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"input-history.json"});
  AtomicReplacement replacement(file, 0600);
  EXPECT_EQ(read(file), "old");
  replacement.commit("new");
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(names(), std::vector<std::string>{"input-history.json"});
}

// A write that fails half-way (here the file size limit, which binds root as well) leaves the
// old file whole and no temporary file behind.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFile) {
  const fs::path file = path("client.toml");
  write(file, "# mine\nkeep = true\n");
  std::string error;
  {
    // The replacement is 26 bytes long, so a limit of 4 lets the write start but not finish. The
    // limit holds for the whole process, so the results are compared only after this block has
    // lifted it.
    testing::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.active());
    try {
      replace_file_atomically(file, "a much longer replacement\n");
    } catch (const Error& e) {
      error = e.message();
    }
  }
  EXPECT_EQ(error, "File too large (os error 27)");
  EXPECT_EQ(read(file), "# mine\nkeep = true\n");
  EXPECT_EQ(names(), std::vector<std::string>{"client.toml"});
}

TEST_F(AtomicFileTest, AMissingOrReadOnlyDirectoryIsAnError) {
  try {
    replace_file_atomically(path("nowhere/client.toml"), "x");
    ADD_FAILURE() << "written into a directory that does not exist";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "No such file or directory (os error 2)");
  }
  // Root is not held back by directory permissions. The skip comes after the missing directory
  // check, so that part runs for root too.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  write(path("client.toml"), "old\n");
  // 0500 still allows listing and lookup but no new entries, so no temporary file can be made
  // beside the target even though the target itself is writable.
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  EXPECT_THROW(replace_file_atomically(path("client.toml"), "new\n"), Error);
  EXPECT_EQ(read(path("client.toml")), "old\n");
}

}  // namespace
}  // namespace kov::common
