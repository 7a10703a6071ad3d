#include "client/ssh/ssh_failure_diagnosis.h"

#include <fmt/format.h>

#include <array>
#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>

#include "client/ssh/ssh_command_text.h"
#include "common/visible_text.h"

namespace kov::client {
namespace {

constexpr std::chrono::milliseconds kStderrGrace{50};

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

// What the remote gateway says when it cannot reach its daemon.
bool reports_unavailable_daemon(std::string_view remote_error) {
  constexpr std::array<std::string_view, 3> signs = {"daemon socket not found",
                                                     "daemon socket refused the connection",
                                                     "failed to connect to daemon socket"};
  const std::string lower = ascii_lower(remote_error);
  for (std::string_view sign : signs) {
    if (lower.find(sign) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

common::Error ssh_failure_error(const SshFailureSubject& subject, std::string_view remote_output) {
  // What the remote side wrote goes to the user's terminal: no control character passes raw.
  const std::string remote_error = common::visible_text(remote_output);
  const std::string gateway = display_ssh_command(subject.destination, subject.gateway_command);
  if (reports_unavailable_daemon(remote_output)) {
    return common::Error(fmt::format(
        "client profile `{}` reached `{}` but the remote kov daemon is unavailable. Start it "
        "explicitly with `{}` (or log in and run `{}`) and retry. Remote error: {}",
        subject.profile_name, gateway,
        display_ssh_command(subject.destination, subject.start_command), subject.start_command,
        remote_error));
  }
  return common::Error(fmt::format("client profile `{}` failed to connect via `{}`: {}",
                                   subject.profile_name, gateway, remote_error));
}

asio::awaitable<common::Error> diagnose_ssh_failure(const SshFailureSubject& subject,
                                                    const SshStderrBuffer& buffer,
                                                    const common::Error& failure) {
  std::string remote_error = captured_ssh_stderr(buffer);
  if (remote_error.empty()) {
    // The child's last words may still be on their way through the error pipe.
    asio::steady_timer timer(co_await asio::this_coro::executor, kStderrGrace);
    // A cancelled wait only shortens the grace; the diagnosis itself never fails.
    co_await timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    remote_error = captured_ssh_stderr(buffer);
    if (remote_error.empty()) remote_error = common::one_line(failure);
  }
  co_return ssh_failure_error(subject, remote_error);
}

}  // namespace kov::client
