/*
 * Starts ssh, wraps its pipes in a stream and proves the daemon behind it answers before handing
 * the connection out. The destination is checked before anything is spawned, and the child then
 * passes by move from spawn_ssh through start_ssh_stream into the stream that the connection
 * holds. The background collector and the failure diagnosis share one stderr buffer, so what ssh
 * printed can explain a handshake that failed.
 */
#include "client/ssh/ssh_transport.h"

#include <fmt/format.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "client/link/handshake.h"
#include "client/ssh/ssh_command_text.h"
#include "client/ssh/ssh_failure_diagnosis.h"
#include "client/ssh/ssh_stderr.h"
#include "client/ssh/ssh_stream.h"
#include "common/error.h"
#include "common/os_error.h"
#include "common/process.h"
#include "common/program_end.h"
#include "common/search_path.h"

namespace kov::client {
namespace {

common::Child spawn_ssh(const SshProfile& profile) {
  const std::string context =
      fmt::format("spawn `{}`", display_ssh_command(profile.destination, profile.gateway_command));
  // The search happens here, with a default path when the search path has no value, so a missing
  // ssh is reported as ENOENT under the same "spawn" context as a failed spawn.
  const std::optional<std::string> program = common::find_executable_on_path(
      "ssh", common::search_path_value().value_or(common::default_search_path()));
  if (!program) throw common::os_error_with_context(context, ENOENT);
  // The gateway command is one argument, not split here. The resolved path is what runs, while the
  // child sees plain "ssh" as its argv[0].
  common::Command command{.program = *program,
                          .args = {profile.destination, profile.gateway_command},
                          .argv0 = "ssh",
                          .in = common::StdioMode::Pipe,
                          .out = common::StdioMode::Pipe,
                          .err = common::StdioMode::Pipe};
  common::Child child = common::with_context(context, [&] { return common::spawn(command); });
  // Killed and reaped with the stream; and before the program ends, should a signal end it.
  common::end_with_program(child.pid());
  return child;
}

// Takes the pipe end over from the child handle; "capture ssh {name}" when it is missing.
asio::posix::stream_descriptor adopt_pipe(const asio::any_io_executor& executor, int& fd,
                                          const char* name) {
  if (fd < 0) throw common::Error(fmt::format("capture ssh {}", name));
  asio::posix::stream_descriptor pipe(executor, fd);
  // The descriptor object now owns the number; leaving it in the child handle as well would give
  // it two owners and risk a second close.
  fd = -1;
  return pipe;
}

// The stream over the child's pipes, with the collector of its error output started.
std::unique_ptr<SshStream> start_ssh_stream(const asio::any_io_executor& executor,
                                            common::Child child,
                                            std::shared_ptr<SshStderrBuffer> stderr_buffer) {
  // Until the stream takes the child over, this function must end it: a missing pipe throws from
  // adopt_pipe, and the handler kills the process before passing the error on.
  try {
    auto child_stdin = adopt_pipe(executor, child.stdin_fd, "stdin");
    auto child_stdout = adopt_pipe(executor, child.stdout_fd, "stdout");
    auto child_stderr = adopt_pipe(executor, child.stderr_fd, "stderr");
    // The detached task outlives this call, so it gets its own pipe and a share of the buffer
    // rather than references to locals.
    asio::co_spawn(executor, collect_ssh_stderr(std::move(child_stderr), std::move(stderr_buffer)),
                   asio::detached);
    return std::make_unique<SshStream>(std::move(child), std::move(child_stdin),
                                       std::move(child_stdout));
  } catch (...) {
    child.kill_and_reap();
    throw;
  }
}

}  // namespace

void check_ssh_destination(const ResolvedTransport::Ssh& target) {
  // ssh would take such a destination for an option; the settings refuse them already.
  if (target.profile.destination.starts_with('-')) {
    throw common::Error(fmt::format(
        "client profile `{}`: ssh destination `{}` must not begin with `-`, which ssh would read "
        "as an option",
        target.profile_name, target.profile.destination));
  }
}

asio::awaitable<SshConnection> connect_ssh(const ResolvedTransport& transport) {
  const auto* target = std::get_if<ResolvedTransport::Ssh>(&transport.value);
  if (!target) throw common::Error("expected an ssh transport profile");
  const SshProfile& profile = target->profile;
  check_ssh_destination(*target);
  auto stderr_buffer = std::make_shared<SshStderrBuffer>();

  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  // Held in an optional so that the failure path can destroy the connection at a chosen moment,
  // before it throws.
  std::optional<Connection> connection(
      std::in_place, start_ssh_stream(executor, spawn_ssh(profile), stderr_buffer));
  // The error is carried out of the handlers because C++ forbids co_await inside a catch block,
  // and the diagnosis has to be awaited.
  std::optional<common::Error> failure;
  std::string daemon_version;
  try {
    co_await session_handshake(*connection);
    daemon_version = co_await validate_daemon_transport(*connection);
  } catch (const common::Error& e) {
    failure = e;
  } catch (const std::exception& e) {
    failure = common::error_from_exception(e);
  }
  if (failure) {
    const SshFailureSubject subject{target->profile_name, profile.destination,
                                    profile.gateway_command, profile.start_command};
    // Diagnosed while the connection still exists: resetting it first would kill ssh before the
    // diagnosis had run.
    common::Error diagnosed = co_await diagnose_ssh_failure(subject, *stderr_buffer, *failure);
    connection.reset();  // kills the ssh child
    throw diagnosed;
  }
  co_return SshConnection{std::move(*connection), std::move(daemon_version)};
}

}  // namespace kov::client
