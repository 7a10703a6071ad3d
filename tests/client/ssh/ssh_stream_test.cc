/*
 * Runs SshStream over real child processes and connect_ssh over a fake `ssh` found through PATH.
 * The stream tests cover partial writes, end of output, and the rule that destroying the stream
 * leaves no child behind. The connection tests use a mark file to tell whether ssh was started at
 * all, which separates profiles refused up front from failures of a running ssh. Every
 * asynchronous step goes through run(), which drives the io_context until the step is complete.
 */
#include "client/ssh/ssh_stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/ssh/ssh_transport.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
  auto result = asio::co_spawn(io, std::move(task), asio::use_future);
  // An io_context that ran out of work stays stopped. Without the restart, the second call on the
  // same io would return from run() at once and get() would wait forever.
  io.restart();
  io.run();
  return result.get();
}

// Connects and drops the connection at once.
asio::awaitable<void> connect_and_drop(const ResolvedTransport& transport) {
  // The connection is a local of the coroutine, so it is destroyed as soon as connecting succeeds;
  // a failure leaves through the future in run().
  SshConnection connection = co_await connect_ssh(transport);
}

// `program args...` with all three streams piped, wrapped as an ssh stream.
std::unique_ptr<SshStream> piped_stream(asio::io_context& io, const std::string& program,
                                        std::vector<std::string> args, pid_t* pid = nullptr) {
  common::Child child = common::spawn(common::Command{.program = program,
                                                      .args = std::move(args),
                                                      .in = common::StdioMode::Pipe,
                                                      .out = common::StdioMode::Pipe,
                                                      .err = common::StdioMode::Pipe});
  // Taken now because child is moved into the stream below.
  if (pid) *pid = child.pid();
  // Each descriptor gets a single owner: the number moves into the asio object and the child keeps
  // -1. This has to come before the child itself is moved.
  asio::posix::stream_descriptor in(io, std::exchange(child.stdin_fd, -1));
  asio::posix::stream_descriptor out(io, std::exchange(child.stdout_fd, -1));
  return std::make_unique<SshStream>(std::move(child), std::move(in), std::move(out));
}

std::vector<uint8_t> bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(SshStream, WriteBuffersWritesTheFirstNonEmptyBufferOnly) {
  asio::io_context io;
  auto stream = piped_stream(io, "/bin/cat", {});
  EXPECT_FALSE(stream->writes_buffers_natively());
  // The spans only point into these vectors, which must outlive the writes.
  const auto empty = bytes(""), first = bytes("first"), second = bytes("second");
  const std::vector<ByteSpan> none;
  EXPECT_EQ(run(io, stream->write_buffers(none)), 0u);
  const std::vector<ByteSpan> only_empty{empty, empty};
  EXPECT_EQ(run(io, stream->write_buffers(only_empty)), 0u);
  const std::vector<ByteSpan> list{empty, first, second};
  // Five bytes is the length of "first": the empty buffer is skipped and "second" is left for the
  // caller to send with another call.
  EXPECT_EQ(run(io, stream->write_buffers(list)), 5u);
  run(io, stream->flush());
  run(io, stream->shutdown());

  // Sixteen bytes would have room for all eleven of "firstsecond", so anything written beyond the
  // first buffer could show up here.
  std::vector<uint8_t> got(16);
  const size_t n = run(io, stream->read(got));
  EXPECT_EQ(std::string(got.begin(), got.begin() + static_cast<long>(n)), "first");
}

TEST(SshStream, ReadsZeroAtTheEndOfTheChildsOutput) {
  asio::io_context io;
  auto stream = piped_stream(io, "/bin/sh", {"-c", "printf hi"});
  std::vector<uint8_t> got(16);
  std::string all;
  // A read may return only part of the output, so the pieces are joined until a read of zero marks
  // the end.
  for (;;) {
    const size_t n = run(io, stream->read(got));
    if (n == 0) break;
    all.append(got.begin(), got.begin() + static_cast<long>(n));
  }
  EXPECT_EQ(all, "hi");
}

TEST(SshStream, DroppingItKillsAndReapsTheChild) {
  asio::io_context io;
  pid_t pid = -1;
  auto stream = piped_stream(io, "/bin/sleep", {"30"}, &pid);
  ASSERT_GT(pid, 0);
  stream.reset();
  // Reaped already: the child is no longer ours to wait for.
  errno = 0;
  // WNOHANG keeps a failing test from waiting out the sleep: a child still running would give 0
  // and an unreaped one its pid, while -1 with ECHILD means it has been waited for.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(SshStream, DroppingItAfterTheChildExitedStillReapsIt) {
  asio::io_context io;
  pid_t pid = -1;
  auto stream = piped_stream(io, "/bin/true", {}, &pid);
  std::vector<uint8_t> got(4);
  // /bin/true writes nothing and closes its output only by exiting, so this read holds the test
  // until the child is on its way out.
  EXPECT_EQ(run(io, stream->read(got)), 0u);
  stream.reset();
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// PATH pointing at a directory whose `ssh` leaves a mark when it runs.
class MarkingSsh : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied before setenv replaces the value, and kept optional so that TearDown can tell an
    // unset PATH from an empty one.
    saved_path_ = path ? std::optional<std::string>(path) : std::nullopt;
    // It takes in the first byte of the handshake before it leaves, so that the handshake is
    // written in full and the client then reads the end of the stream.
    const auto script = dir_.write(
        "bin/ssh", "#!/bin/sh\n/usr/bin/head -c 1 >/dev/null\n: > '" + mark() + "'\nexit 255\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // PATH holds just this directory, so the system's ssh cannot be picked up by mistake. That is
    // also why the script calls head by its full path.
    setenv("PATH", dir_.str("bin").c_str(), 1);
    // Writing to an ssh that has already exited would otherwise kill the test process instead of
    // returning an error.
    std::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    if (saved_path_) {
      setenv("PATH", saved_path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  // The path lies in the fixture's own temporary directory, which is new for each test, so a mark
  // cannot be left over from an earlier one.
  std::string mark() const { return dir_.str("ssh-ran"); }
  bool ssh_ran() const { return std::filesystem::exists(mark()); }

  testing::TempDir dir_;
  std::optional<std::string> saved_path_;
};

TEST_F(MarkingSsh, UnixTransportIsRefused) {
  asio::io_context io;
  const ResolvedTransport local{ResolvedTransport::Unix{"local", "/tmp/kovd.sock"}};
  testing::expect_error([&] { run(io, connect_and_drop(local)); },
                        {"expected an ssh transport profile"});
  EXPECT_FALSE(ssh_ran());
}

TEST_F(MarkingSsh, DestinationThatSshWouldTakeForAnOptionIsRefusedBeforeSshRuns) {
  asio::io_context io;
  SshProfile profile;
  // ssh would parse this as its -o option, not as a host name. The missing mark below shows that
  // the check comes before the process is started.
  profile.destination = "-oProxyCommand=touch /tmp/x";
  const ResolvedTransport remote{ResolvedTransport::Ssh{"remote", profile}};
  testing::expect_error([&] { run(io, connect_and_drop(remote)); },
                        {"client profile `remote`: ssh destination `-oProxyCommand=touch /tmp/x` "
                         "must not begin with `-`, which ssh would read as an option"});
  EXPECT_FALSE(ssh_ran());
}

TEST_F(MarkingSsh, SshFoundOnThePathRuns) {
  asio::io_context io;
  SshProfile profile;
  profile.destination = "devbox";
  const ResolvedTransport remote{ResolvedTransport::Ssh{"remote", profile}};
  // The script prints nothing to stderr, so the message is built from the client's own failure:
  // the stream ended where the length of the reply was expected.
  testing::expect_error([&] { run(io, connect_and_drop(remote)); },
                        {"client profile `remote` failed to connect via `ssh devbox 'kovd gateway "
                         "--stdio'`: read length prefix: early eof"});
  EXPECT_TRUE(ssh_ran());
}

}  // namespace
}  // namespace kov::client
