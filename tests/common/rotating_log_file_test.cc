// The log file's bound: lines past it move the file aside and start a new one, so the two files
// stay small whatever is written and whoever writes; a link in the file's place is refused.

#include "common/rotating_log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/error_messages.h"

namespace kov::common {
namespace {

namespace fs = std::filesystem;

class RotatingLogFileTest : public ::testing::Test {
 protected:
  RotatingLogFileTest() {
    std::string pattern = (fs::temp_directory_path() / "kov-log-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~RotatingLogFileTest() override { fs::remove_all(dir_); }

  OwnedFd directory() const {
    return OwnedFd(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  fs::path path(const std::string& name) const { return dir_ / name; }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::vector<std::string> open_errors(const std::string& name) const {
    return testing::error_messages([&] { RotatingLogFile file(directory(), name); });
  }

  fs::path dir_;
};

std::string numbered_line(int n) {
  std::string line = "line " + std::to_string(n);
  line.resize(29, '.');
  return line + "\n";  // 30 bytes
}

TEST_F(RotatingLogFileTest, APastTheBoundMovesTheFileAsideAndKeepsTheNewestLines) {
  {
    RotatingLogFile file(directory(), "log", 100);
    for (int n = 0; n < 10; ++n) file.append(numbered_line(n));
    struct stat info {};
    ASSERT_EQ(::fstat(file.fd(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_NE(::fcntl(file.fd(), F_GETFD) & FD_CLOEXEC, 0);
  }
  // Three lines fit in 100 bytes: lines 0-2, 3-5 and 6-8 filled a file each, line 9 started one.
  EXPECT_EQ(read("log.1"), numbered_line(6) + numbered_line(7) + numbered_line(8));
  EXPECT_EQ(read("log"), numbered_line(9));
  EXPECT_EQ(fs::status(path("log.1")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // Opened again, the file goes on where it was; a line longer than the bound gets a file of
  // its own, and the next line moves it aside.
  RotatingLogFile again(directory(), "log", 100);
  again.append(numbered_line(10));
  const std::string long_line = std::string(250, 'x') + "\n";
  again.append(long_line);
  EXPECT_EQ(read("log"), long_line);
  EXPECT_EQ(read("log.1"), numbered_line(9) + numbered_line(10));
  again.append(numbered_line(11));
  EXPECT_EQ(read("log"), numbered_line(11));
  EXPECT_EQ(read("log.1"), long_line);
}

// Two programs logging to the same file (two interfaces started by one user): each moves aside
// the file it finds too large, and no file grows past the bound.
TEST_F(RotatingLogFileTest, TwoWritersOfOneFileStayBounded) {
  RotatingLogFile first(directory(), "log", 300);
  RotatingLogFile second(directory(), "log", 300);
  for (int n = 0; n < 200; ++n) (n % 3 ? first : second).append(numbered_line(n));
  EXPECT_LE(fs::file_size(path("log")), 300u);
  EXPECT_LE(fs::file_size(path("log.1")), 300u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// Only a regular file is replaced by the one moved aside. Whatever else holds its name stays as
// it is, and the log goes on: the file starts over when full, so it stays within the bound, and
// says so once.
TEST_F(RotatingLogFileTest, WhatIsNoRegularFileAtTheOldNameStaysAndTheFileStartsOver) {
  std::ofstream(path("target"), std::ios::binary) << "someone's file\n";
  struct Case {
    const char* what;
    void (*make)(const fs::path& at, const fs::path& target);
    bool (*still_there)(const fs::path& at);
  } cases[] = {
      {"directory",
       [](const fs::path& at, const fs::path&) { fs::create_directories(at / "in the way"); },
       [](const fs::path& at) { return fs::is_directory(at / "in the way"); }},
      {"link", [](const fs::path& at, const fs::path& target) { fs::create_symlink(target, at); },
       [](const fs::path& at) { return fs::is_symlink(at); }},
      {"fifo", [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0600); },
       [](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); }},
  };
  for (const Case& c : cases) {
    fs::remove_all(path("log"));
    c.make(path("log.1"), path("target"));
    std::vector<std::string> said;
    {
      RotatingLogFile file(directory(), "log", 100);
      for (int n = 0; n < 10; ++n) {
        if (std::optional<std::string> note = file.append(numbered_line(n))) {
          said.push_back(*note);
        }
      }
    }
    // Lines 0-2, 3-5 and 6-8 filled the file, which started over each time; line 9 is left.
    EXPECT_EQ(read("log"), numbered_line(9)) << c.what;
    EXPECT_EQ(said, std::vector<std::string>{"log.1 is not a regular file; log starts over when "
                                             "full"})
        << c.what;
    EXPECT_TRUE(c.still_there(path("log.1"))) << c.what;
    fs::remove_all(path("log.1"));
  }
  EXPECT_EQ(read("target"), "someone's file\n");
}

TEST_F(RotatingLogFileTest, LinksAndWhatIsNoRegularFileAreRefused) {
  std::ofstream(path("target"), std::ios::binary) << "someone's file\n";
  fs::permissions(path("target"), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink(path("target"), path("link"));
  fs::create_symlink(path("missing"), path("dangling"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(path("dir"));
  struct Case {
    const char* name;
    std::string error;
  } cases[] = {
      {"link", "is a symbolic link"},
      {"dangling", "is a symbolic link"},
      {"fifo", "No such device or address (os error 6)"},  // no reader, and none waited for
      {"dir", "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_errors(c.name), std::vector<std::string>{c.error}) << c.name;
  }
  // The link's target is neither written to nor narrowed, and nothing was made for the other.
  EXPECT_EQ(read("target"), "someone's file\n");
  EXPECT_EQ(fs::status(path("target")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_FALSE(fs::exists(path("missing")));
}

}  // namespace
}  // namespace kov::common
