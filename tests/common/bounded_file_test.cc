/*
 * Checks reading a whole file under a size cap, with paths that could block a careless reader or
 * never end. Each test fills its own temporary directory; write hands back the path, so a file can
 * be made and read in one expression. Three outcomes are kept apart: the contents, nullopt for a
 * missing file, and an Error whose messages error_of collects.
 */
#include "common/bounded_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/error.h"

namespace kov::common {
namespace {

// A temporary directory with the hostile files: a FIFO nobody writes to, a link to /dev/zero,
// a sparse file one byte over the cap.
class BoundedFileTest : public ::testing::Test {
 protected:
  BoundedFileTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-file-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~BoundedFileTest() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }

  std::vector<std::string> error_of(const std::string& file, std::size_t max = kMaxFileSize) {
    try {
      read_bounded_file(file, max);
    } catch (const Error& e) {
      return e.messages();
    }
    // A marker instead of an empty list, so a read that wrongly succeeds shows up plainly in the
    // failed comparison.
    return {"<no error>"};
  }

  std::filesystem::path dir_;
};

TEST_F(BoundedFileTest, RegularFilesAndMissingOnes) {
  EXPECT_EQ(read_bounded_file(write("a.toml", "x = 1\n")), "x = 1\n");
  // An empty file gives an empty string, which differs from the nullopt of a missing one.
  EXPECT_EQ(read_bounded_file(write("empty", "")), "");
  std::filesystem::create_symlink(path("a.toml"), path("link.toml"));
  EXPECT_EQ(read_bounded_file(path("link.toml")), "x = 1\n");
  EXPECT_EQ(read_bounded_file(path("missing")), std::nullopt);
  EXPECT_EQ(read_bounded_file(path("missing/dir/file")), std::nullopt);
  // The cap is inclusive: four bytes pass with a maximum of 4, while five are refused in the cap
  // test below.
  EXPECT_EQ(read_bounded_file(write("four", "1234"), 4), "1234");
}

TEST_F(BoundedFileTest, SpecialFilesAreRefusedWithoutBlocking) {
  // An ordinary open of a FIFO for reading waits for a writer, and none comes here, so a blocking
  // open would hang the test.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Reading this to its end would never return. The expected message names the device and not the
  // link, so the check applies to what the link leads to.
  std::filesystem::create_symlink("/dev/zero", path("zero"));
  std::filesystem::create_directory(path("dir"));
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {path("fifo"), "not a regular file (a FIFO)"},
      {path("zero"), "not a regular file (a character device)"},
      {"/dev/null", "not a regular file (a character device)"},
      {path("dir"), "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.file), std::vector<std::string>{c.message}) << c.file;
  }
}

TEST_F(BoundedFileTest, FilesAboveTheCapAreRefused) {
  const std::string big = path("big");
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file to 16777217 bytes without writing data, so the test needs almost no disk
    // space.
    ASSERT_EQ(::ftruncate(fd, kMaxFileSize + 1), 0);
    ::close(fd);
  }
  EXPECT_EQ(error_of(big), std::vector<std::string>{"file is larger than 16777216 bytes"});
  EXPECT_EQ(error_of(write("five", "12345"), 4),
            std::vector<std::string>{"file is larger than 4 bytes"});
  // A file whose size the kernel does not know in advance is capped while it is read.
  EXPECT_EQ(error_of("/proc/self/status", 16),
            std::vector<std::string>{"file is larger than 16 bytes"});
}

}  // namespace
}  // namespace kov::common
