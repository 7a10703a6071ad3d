#include "common/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "common/error.h"

namespace kov::common {
namespace {

// A pipe whose reader collects everything on a thread of its own.
class Pipe {
 public:
  explicit Pipe(int flags) {
    if (::pipe2(fds_, O_CLOEXEC | flags) != 0) std::abort();
  }
  ~Pipe() {
    close_writer();
    if (reader_.joinable()) reader_.join();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  int writer() const { return fds_[1]; }
  void start_reading() {
    reader_ = std::thread([this] {
      ::fcntl(fds_[0], F_SETFL, 0);  // the reading end blocks
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
        read_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  void close_reader() {
    ::close(fds_[0]);
    fds_[0] = -1;
  }
  void close_writer() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything written, once the writer is closed.
  std::string finish() {
    close_writer();
    reader_.join();
    return read_;
  }

 private:
  int fds_[2];
  std::thread reader_;
  std::string read_;
};

std::string pattern(size_t size, char first) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(first + i % 23);
  return out;
}

// Far more than a pipe holds goes through whole and in order, in one piece or two, even while a
// non-blocking descriptor keeps reporting that it is full.
TEST(WriteAll, WritesBothPiecesWholeAndInOrder) {
  struct Case {
    const char* name;
    size_t first;
    size_t second;
    int flags;
  } cases[] = {
      {"nothing", 0, 0, 0},
      {"one small piece", 5, 0, 0},
      {"only the second piece", 0, 7, 0},
      {"eight megabytes in two pieces", 3 << 20, 5 << 20, 0},
      {"non-blocking, eight megabytes", 3 << 20, 5 << 20, O_NONBLOCK},
      {"non-blocking, one odd piece", (1 << 20) + 1, 0, O_NONBLOCK},
  };
  for (const Case& c : cases) {
    Pipe pipe(c.flags);
    pipe.start_reading();
    const std::string first = pattern(c.first, 'a');
    const std::string second = pattern(c.second, 'A');
    write_all(pipe.writer(), first, second);
    EXPECT_EQ(pipe.finish(), first + second) << c.name;
  }
}

TEST(WriteAll, FailuresAreTheOsError) {
  ::signal(SIGPIPE, SIG_IGN);
  Pipe pipe(0);
  pipe.close_reader();
  try {
    write_all(pipe.writer(), "lost");
    ADD_FAILURE() << "a pipe without reader took the bytes";
  } catch (const Error& e) {
    EXPECT_EQ(e.messages(), std::vector<std::string>{"Broken pipe (os error 32)"});
  }
  try {
    write_all(-1, "", "x");
    ADD_FAILURE() << "a closed descriptor took the bytes";
  } catch (const Error& e) {
    EXPECT_EQ(e.messages(), std::vector<std::string>{"Bad file descriptor (os error 9)"});
  }
}

}  // namespace
}  // namespace kov::common
