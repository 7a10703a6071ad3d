/*
 * Checks when ScriptOutput lets script output through to its two descriptors. Standard output is
 * held until a line ends, the buffer fills or flush is called, while standard error passes
 * straight on. Most tests write into the pipes of Streams and read them back between writes, so
 * the moment of writing is checked along with the bytes. The last two tests cover a full pipe,
 * which has to be waited for, and a device that refuses the data.
 */
#include "client/commands/run_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using protocol::OutputStream;

// A pipe for each stream; what has been written so far can be read back without blocking.
class Streams {
 public:
  Streams() {
    for (int* fds : {out_, err_}) {
      if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
      ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // room for everything a test writes
    }
  }
  ~Streams() {
    for (int fd : {out_[0], out_[1], err_[0], err_[1]}) ::close(fd);
  }
  int out() const { return out_[1]; }
  int err() const { return err_[1]; }
  std::string written_out() { return drain(out_[0]); }
  std::string written_err() { return drain(err_[0]); }

 private:
  // Both pipe ends are non-blocking, so an empty pipe gives -1 and ends the loop although the
  // write end is still open. Reading consumes the bytes: a second call returns just what was
  // written since the first.
  static std::string drain(int fd) {
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    return text;
  }
  int out_[2];
  int err_[2];
};

TEST(ScriptOutput, StandardOutputIsWrittenLineByLine) {
  Streams streams;
  ScriptOutput output(streams.out(), streams.err());
  output.write(OutputStream::Stdout, "no end yet");
  EXPECT_EQ(streams.written_out(), "");
  // The newline releases "no end yet ended\n", joined from both writes; "and a tail" stays behind
  // for the next one.
  output.write(OutputStream::Stdout, " ended\nand a tail");
  EXPECT_EQ(streams.written_out(), "no end yet ended\n");
  output.write(OutputStream::Stdout, "\nline\nlast");
  EXPECT_EQ(streams.written_out(), "and a tail\nline\n");
  output.flush();
  EXPECT_EQ(streams.written_out(), "last");
  output.flush();
  EXPECT_EQ(streams.written_out(), "");
}

TEST(ScriptOutput, StandardErrorIsWrittenAtOnce) {
  Streams streams;
  ScriptOutput output(streams.out(), streams.err());
  output.write(OutputStream::Stdout, "held");
  output.write(OutputStream::Stderr, "no line end");
  output.write(OutputStream::Stderr, std::string("\0\xff", 2));
  EXPECT_EQ(streams.written_err(), std::string("no line end\0\xff", 13));
  // Writing to standard error does not push out the standard output that is still held.
  EXPECT_EQ(streams.written_out(), "");
}

TEST(ScriptOutput, ALongUnendedLineGoesOutWhenTheBufferFills) {
  Streams streams;
  ScriptOutput output(streams.out(), streams.err());
  const std::string half(ScriptOutput::kBufferCapacity / 2, 'x');
  output.write(OutputStream::Stdout, half);
  EXPECT_EQ(streams.written_out(), "");
  // Two halves and the "y" reach the capacity without a newline. The whole text goes out, not just
  // the part that filled the buffer.
  output.write(OutputStream::Stdout, half + "y");
  EXPECT_EQ(streams.written_out(), half + half + "y");
}

TEST(ScriptOutput, NonBlockingDescriptorThatIsFullIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  // 256 KiB is more than a Linux pipe holds by default (64 KiB), so the writer meets a full pipe
  // and must continue once the reader has made room.
  const std::string big(256 * 1024, 'z');
  std::string read_back;
  std::thread reader([&] {
    char buf[4096];
    // The read end is non-blocking as well, so -1 on an empty pipe just means another try. The
    // loop ends after 262145 bytes, the text and its newline.
    while (read_back.size() < big.size() + 1) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n > 0) read_back.append(buf, static_cast<size_t>(n));
      if (n == 0) break;
    }
  });
  ScriptOutput output(fds[1], fds[1]);
  output.write(OutputStream::Stdout, big + "\n");
  // read_back belongs to the reader thread until this join.
  reader.join();
  EXPECT_EQ(read_back, big + "\n");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(ScriptOutput, WriteFailureSaysWhatItWasWriting) {
  Streams streams;
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ScriptOutput output(full, full);
  testing::expect_error([&] { output.write(OutputStream::Stderr, "x"); },
                        {"write standard error", "No space left on device (os error 28)"});
  testing::expect_error([&] { output.write(OutputStream::Stdout, "a line\n"); },
                        {"write standard output", "No space left on device (os error 28)"});
  // Without a newline this write only fills the buffer, so the error appears at the flush.
  output.write(OutputStream::Stdout, "held");
  testing::expect_error([&] { output.flush(); },
                        {"write standard output", "No space left on device (os error 28)"});
  output.flush();  // nothing is held after a failure
  ::close(full);
}

}  // namespace
}  // namespace kov::client
