/*
 * Checks the rules a socket directory must meet before the client starts a daemon there: a real
 * directory, owned by the effective user, and not writable by others. Acceptance is shown by a
 * call that returns without throwing, refusal by the exact error text. The directories are made on
 * the real file system, so modes and ownership are those the kernel reports.
 */
#include "client/daemon/socket_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::expect_error;
using testing::TempDir;

// Must match the wording of the real error, since the cases supply just the middle part.
std::string refusal(const std::string& directory, const std::string& problem) {
  return "socket directory " + directory + " " + problem + "; refusing to start kovd there";
}

TEST(CheckSocketDirectory, OnlyAPrivateDirectoryOfOursPasses) {
  TempDir root;
  const std::string ours = root.str("ours");
  // Creation is subject to the umask, so the mode is set explicitly afterwards; the same goes for
  // the directories below.
  std::filesystem::create_directory(ours);
  ::chmod(ours.c_str(), 0700);
  check_socket_directory(ours);
  ::chmod(ours.c_str(), 0755);  // readable by others is fine: the socket itself is guarded
  check_socket_directory(ours);

  // The target is a directory that has just passed, so the refusal can only come from the link
  // itself.
  std::filesystem::create_directory_symlink(ours, root.str("link"));
  root.write("file", "");
  const std::string open_dir = root.str("open");
  std::filesystem::create_directory(open_dir);
  ::chmod(open_dir.c_str(), 01777);
  const std::string group_dir = root.str("group");
  std::filesystem::create_directory(group_dir);
  ::chmod(group_dir.c_str(), 0770);
  // The sticky bit in 1777 does not make up for write permission. Modes are shown as four octal
  // digits, hence 0770.
  struct Case {
    std::string directory;
    std::string problem;
  } cases[] = {
      {root.str("link"), "is a symbolic link"},
      {root.str("file"), "is not a directory"},
      {open_dir, "is writable by group or others (mode 1777)"},
      {group_dir, "is writable by group or others (mode 0770)"},
  };
  for (const Case& c : cases) {
    expect_error([&] { check_socket_directory(c.directory); }, {refusal(c.directory, c.problem)},
                 c.directory);
  }
  check_socket_directory(root.str("missing/kov-shell"));  // the daemon will make it
  // A parent that is a regular file gives ENOTDIR, which is reported rather than treated like a
  // missing directory.
  expect_error(
      [&] { check_socket_directory(root.str("file/kov-shell")); },
      {"inspect socket directory " + root.str("file/kov-shell"), "Not a directory (os error 20)"});
}

TEST(CheckSocketDirectory, DirectoryOfAnotherUserIsRefused) {
  TempDir root;
  std::string other = root.str("other");
  std::filesystem::create_directory(other);
  ::chmod(other.c_str(), 0700);
  uid_t owner = 65534;
  // Only root can give a directory away. The group argument of -1 leaves the group unchanged.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(other.c_str(), owner, static_cast<gid_t>(-1)), 0);
  } else {
    // An ordinary user cannot create a directory owned by someone else, so an existing one serves
    // instead.
    other = "/";  // the root directory belongs to root
    owner = 0;
  }
  expect_error(
      [&] { check_socket_directory(other); },
      {refusal(other, "is owned by uid " + std::to_string(owner) + ", not by this user (uid " +
                          std::to_string(::geteuid()) + ")")});
}

}  // namespace
}  // namespace kov::client
