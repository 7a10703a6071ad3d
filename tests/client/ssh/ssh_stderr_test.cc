/*
 * Checks that the collector reads ssh's stderr to its end while keeping no more than the newest
 * kSshStderrCapacity bytes. A real pipe feeds it from a second thread, and the shared buffer is
 * read once both sides are done.
 */
#include "client/ssh/ssh_stderr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <string>
#include <thread>

namespace kov::client {
namespace {

// Bytes that differ along the way, so that a kept tail shows where it starts.
std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  // The 26-letter cycle moves on by one more letter every 251 bytes, so a tail cut at the wrong
  // place does not match by mere repetition.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

// Runs the collector over a pipe into which `written` is written, then closed.
std::string collect(const std::string& written) {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  asio::io_context io;
  auto buffer = std::make_shared<SshStderrBuffer>();
  // A pipe holds a limited amount, so a long write must run beside the reader. Closing the write
  // end afterwards is what ends the collector and lets io.run() return.
  std::thread writer([&] {
    size_t done = 0;
    while (done < written.size()) {
      const ssize_t n = ::write(fds[1], written.data() + done, written.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fds[1]);
  });
  auto finished = asio::co_spawn(
      io, collect_ssh_stderr(asio::posix::stream_descriptor(io, fds[0]), buffer), asio::use_future);
  io.run();
  writer.join();
  // Rethrows anything the collector threw before the buffer is looked at.
  finished.get();
  return buffer->snapshot();
}

TEST(CollectSshStderr, KeepsEverythingUpToTheCapacity) {
  const std::string small = "ssh: Could not resolve hostname devbox\n";
  EXPECT_EQ(collect(small), small);
  const std::string exact = patterned(kSshStderrCapacity);
  EXPECT_EQ(collect(exact), exact);
}

TEST(CollectSshStderr, KeepsOnlyTheLastBytesOfALongOutput) {
  const std::string written = patterned(100000);
  const std::string kept = collect(written);
  ASSERT_EQ(kept.size(), kSshStderrCapacity);
  EXPECT_EQ(kept, written.substr(100000 - kSshStderrCapacity));
}

// A line added to an empty buffer gets no leading line feed. On a full one, the line feed and 28
// characters push out 29 older bytes.
TEST(SshStderrBuffer, ReadErrorLineFollowsOnItsOwnLineAndStaysWithinCapacity) {
  SshStderrBuffer empty;
  empty.append_line("failed to read ssh stderr: x");
  EXPECT_EQ(empty.snapshot(), "failed to read ssh stderr: x");

  SshStderrBuffer full;
  full.append(patterned(kSshStderrCapacity));
  full.append_line("failed to read ssh stderr: x");
  const std::string kept = full.snapshot();
  ASSERT_EQ(kept.size(), kSshStderrCapacity);
  EXPECT_TRUE(kept.ends_with("\nfailed to read ssh stderr: x"));
}

}  // namespace
}  // namespace kov::client
