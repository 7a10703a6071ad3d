#pragma once
// A temporary directory for one test, removed with everything in it, and the reading of a file:
// the client tests' fixtures; the permission bits of a path.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/client/test_support.h"

namespace kov::tui::testing {

using client::testing::read_file;
using client::testing::TempDir;

// The permission bits of `path` (a failed stat is a test failure).
inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

}  // namespace kov::tui::testing
