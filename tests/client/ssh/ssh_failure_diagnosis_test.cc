/*
 * Checks how a failed ssh connection becomes one message for the user. Text captured from ssh's
 * stderr is cleaned first; if there is none, diagnose_ssh_failure waits briefly for it and then
 * falls back on the failure's own message chain. Whichever text results is matched for signs of a
 * missing daemon, which picks between the advice to start it and the plain connection failure.
 */
#include "client/ssh/ssh_failure_diagnosis.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_future.hpp>
#include <chrono>

namespace kov::client {
namespace {

// In order: profile name, ssh destination, remote command, and the command that starts the daemon.
// Both prefixes below spell out these values, so they must change together.
const SshFailureSubject kRemote{"remote", "devbox", "kovd gateway --stdio", "kovd start"};

const std::string kUnavailablePrefix =
    "client profile `remote` reached `ssh devbox 'kovd gateway --stdio'` but the remote kov "
    "daemon is unavailable. Start it explicitly with `ssh devbox 'kovd start'` (or log in and "
    "run `kovd start`) and retry. Remote error: ";
const std::string kFailedPrefix =
    "client profile `remote` failed to connect via `ssh devbox 'kovd gateway --stdio'`: ";

TEST(SshFailureError, RemoteErrorTextSelectsTheMessage) {
  struct Case {
    std::string remote_error;
    std::string expected;
  };
  // Matching ignores case but the text is shown as it came. Naming the daemon socket is not
  // enough: it must also be not found, refused or failed to connect to. A refusal of ssh's own
  // port 22 therefore stays a plain failure.
  const Case cases[] = {
      {"kovd gateway: daemon socket not found: /run/kovd.sock",
       kUnavailablePrefix + "kovd gateway: daemon socket not found: /run/kovd.sock"},
      {"kovd gateway: DAEMON SOCKET NOT FOUND",
       kUnavailablePrefix + "kovd gateway: DAEMON SOCKET NOT FOUND"},
      {"Daemon socket refused the connection",
       kUnavailablePrefix + "Daemon socket refused the connection"},
      {"x: failed to connect to daemon socket /s: denied",
       kUnavailablePrefix + "x: failed to connect to daemon socket /s: denied"},
      {"ssh: connect to host devbox port 22: Connection refused",
       kFailedPrefix + "ssh: connect to host devbox port 22: Connection refused"},
      {"daemon socket", kFailedPrefix + "daemon socket"},
      // What the remote side wrote cannot drive the terminal; line feeds stay.
      {"bad\r\x1b[KError: forged\n\x1b]0;title\x07",
       kFailedPrefix + "bad\\r\\u{1b}[KError: forged\n\\u{1b}]0;title\\u{7}"},
      {"daemon socket not found\x1b[2J", kUnavailablePrefix + "daemon socket not found\\u{1b}[2J"},
      {"", kFailedPrefix},
  };
  for (const Case& c : cases) {
    const common::Error error = ssh_failure_error(kRemote, c.remote_error);
    // The whole text is a single message, not a chain with the remote error as its cause.
    EXPECT_EQ(error.messages(), std::vector<std::string>{c.expected}) << c.remote_error;
  }
}

// The start command appears twice: quoted as one argument of ssh, where its own quotes become
// '\'', and unchanged where the user is to type it after logging in.
TEST(SshFailureError, QuotesDestinationAndStartCommandForDisplayOnly) {
  const SshFailureSubject subject{"lab", "my host", "kovd gateway", "kovd start --socket '/s'"};
  EXPECT_EQ(ssh_failure_error(subject, "daemon socket not found").message(),
            "client profile `lab` reached `ssh 'my host' 'kovd gateway'` but the remote kov daemon "
            "is unavailable. Start it explicitly with `ssh 'my host' 'kovd start --socket "
            "'\\''/s'\\'''` (or log in and run `kovd start --socket '/s'`) and retry. Remote "
            "error: daemon socket not found");
}

TEST(CapturedSshStderr, TrimsUnicodeWhiteSpaceAndReplacesInvalidBytes) {
  SshStderrBuffer buffer;
  // The byte ff is not valid UTF-8 and becomes U+FFFD, while e3 80 80 is U+3000, a wide space that
  // is trimmed along with the ASCII white space.
  buffer.append("\n\t  Permission denied \xff(publickey).\xe3\x80\x80\r\n");
  EXPECT_EQ(captured_ssh_stderr(buffer), "Permission denied \xef\xbf\xbd(publickey).");
  SshStderrBuffer blank;
  blank.append(" \n");
  EXPECT_EQ(captured_ssh_stderr(blank), "");
}

asio::awaitable<std::vector<std::string>> diagnosed_messages(const SshStderrBuffer& buffer,
                                                             const common::Error& failure) {
  const common::Error diagnosed = co_await diagnose_ssh_failure(kRemote, buffer, failure);
  co_return diagnosed.messages();
}

// The messages of the diagnosed error.
std::vector<std::string> run_diagnosis(asio::io_context& io, const SshStderrBuffer& buffer,
                                       const common::Error& failure) {
  // The coroutine holds references to buffer and failure, which stay valid because this function
  // returns only after it has finished. Calling get() before run() would block for good, as this
  // thread is the one that drives io.
  auto result = asio::co_spawn(io, diagnosed_messages(buffer, failure), asio::use_future);
  io.run();
  return result.get();
}

TEST(DiagnoseSshFailure, WithoutErrorOutputWaitsOnceThenUsesTheFailureChain) {
  asio::io_context io;
  SshStderrBuffer buffer;
  common::Error failure("early eof");
  // Context goes in front of the earlier message, giving "read length prefix: early eof" when the
  // chain is joined.
  failure.context("read length prefix");
  const auto start = std::chrono::steady_clock::now();
  const auto messages = run_diagnosis(io, buffer, failure);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(messages, std::vector<std::string>{kFailedPrefix + "read length prefix: early eof"});
}

TEST(DiagnoseSshFailure, ErrorOutputArrivingDuringTheWaitIsUsed) {
  asio::io_context io;
  SshStderrBuffer buffer;
  // Five milliseconds falls inside the wait of at least 50 that the test above measures. The timer
  // shares the io_context, so it can fire only if the diagnosis suspends rather than blocks the
  // thread.
  asio::steady_timer late(io, std::chrono::milliseconds(5));
  late.async_wait([&](std::error_code) { buffer.append("daemon socket not found\n"); });
  EXPECT_EQ(run_diagnosis(io, buffer, common::Error("early eof")),
            std::vector<std::string>{kUnavailablePrefix + "daemon socket not found"});
}

// The fallback text goes through the same matching as captured output, so an empty buffer can
// still lead to the advice to start the daemon.
TEST(DiagnoseSshFailure, FailureTextMayItselfNameTheMissingDaemon) {
  asio::io_context io;
  SshStderrBuffer buffer;
  EXPECT_EQ(run_diagnosis(io, buffer, common::Error("failed to connect to daemon socket")),
            std::vector<std::string>{kUnavailablePrefix + "failed to connect to daemon socket"});
}

}  // namespace
}  // namespace kov::client
