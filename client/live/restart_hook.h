#pragma once
// Restarting the daemon of one transport target on request: the local daemon through its own
// `restart` command, a remote one through `ssh` with the profile's start command turned into a
// restart. Blocks the calling thread until the command has finished.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/config/environment.h"
#include "client/config/transport_resolution.h"
#include "common/error.h"

namespace kov::client {

class RestartHook {
 public:
  explicit RestartHook(std::function<void()> restart)
      : restart_(std::make_shared<const std::function<void()>>(std::move(restart))) {}

  // Runs the restart; the error when it failed. Safe from any thread.
  std::optional<common::Error> operator()() const;

 private:
  std::shared_ptr<const std::function<void()>> restart_;
};

// A hook holding copies of the transport and of the environment it reads the daemon
// executable candidates and the default socket path from.
RestartHook restart_hook_for_profile(const ResolvedTransport& transport, const Environment& env);

// Local target: restart_local_daemon with the candidates and the socket path. Ssh target:
// `ssh {destination} {remote_restart_command}`, standard input from the null device, outputs
// captured. Throws "run `{}`" when ssh cannot be started, and "`{}` exited with status {}" with
// the stderr and stdout sections and "\nwhile restarting the remote daemon" as one message when
// it fails.
void restart_daemon_for_profile(const ResolvedTransport& transport, const Environment& env);

// The remote command that restarts the daemon of an ssh profile with this start command:
// "kovd start ARGS" becomes "kovd restart ARGS" without `--force`/`-F`; any other command is
// kept and forced with " -F" unless it already is.
std::string remote_restart_command(std::string_view start_command);

}  // namespace kov::client
