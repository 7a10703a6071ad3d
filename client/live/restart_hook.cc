/*
 * Restarts the daemon behind a transport and waits for the outcome. RestartHook keeps the action
 * as a shared callable and turns its exceptions into a returned error. restart_daemon_for_profile
 * does the work: it passes Unix targets to restart_local_daemon and runs ssh for the others, with
 * a command that remote_restart_command derives from the profile's start command by its words
 * alone.
 */
#include "client/live/restart_hook.h"

#include <fmt/format.h>

#include <exception>
#include <utility>
#include <vector>

#include "client/daemon/captured_run.h"
#include "client/daemon/daemon_command.h"
#include "client/daemon/daemon_executable.h"
#include "client/daemon/daemon_restart.h"
#include "client/ssh/ssh_command_text.h"
#include "client/ssh/ssh_transport.h"
#include "common/white_space.h"

namespace kov::client {
namespace {

bool is_force_flag(std::string_view word) {
  return word == "--force" || word == "-F";
}

void restart_remote_daemon(const ResolvedTransport::Ssh& target) {
  const SshProfile& profile = target.profile;
  check_ssh_destination(target);
  const std::string remote = remote_restart_command(profile.start_command);
  const std::string shown = display_ssh_command(profile.destination, remote);
  // The context covers only running ssh; a command that ran and failed is reported below through
  // its exit status.
  CapturedRun run = common::with_context(fmt::format("run `{}`", shown), [&] {
    return run_captured("ssh", {profile.destination, remote});
  });
  if (run.status.success()) return;
  std::string text =
      fmt::format("`{}` exited with status {}", shown, common::describe_exit_status(run.status));
  append_output_section(text, "stderr", run.stderr_bytes);
  append_output_section(text, "stdout", run.stdout_bytes);
  throw common::Error(text + "\nwhile restarting the remote daemon");
}

}  // namespace

std::optional<common::Error> RestartHook::operator()() const {
  try {
    (*restart_)();
  } catch (const common::Error& error) {
    return error;
  } catch (const std::exception& error) {
    // Exceptions of other standard types keep only their what() text.
    return common::Error(error.what());
  }
  return std::nullopt;
}

RestartHook restart_hook_for_profile(const ResolvedTransport& transport, const Environment& env) {
  // The restart happens when the hook is called, not here; later changes to the caller's objects
  // do not reach the copies.
  return RestartHook([transport, env] { restart_daemon_for_profile(transport, env); });
}

void restart_daemon_for_profile(const ResolvedTransport& transport, const Environment& env) {
  if (const auto* local = std::get_if<ResolvedTransport::Unix>(&transport.value)) {
    restart_local_daemon(daemon_executable_candidates(env), local->socket_path.string(), env);
    return;
  }
  restart_remote_daemon(std::get<ResolvedTransport::Ssh>(transport.value));
}

std::string remote_restart_command(std::string_view start_command) {
  const std::vector<std::string_view> words = common::split_white_space(start_command);
  // Only these two exact leading words are rewritten: "kovd start -F --port 7" becomes "kovd
  // restart --port 7", while "sudo kovd start" goes on below and becomes "sudo kovd start -F".
  if (words.size() >= 2 && words[0] == "kovd" && words[1] == "start") {
    std::string command = "kovd restart";
    for (size_t i = 2; i < words.size(); ++i) {
      if (is_force_flag(words[i])) continue;
      command += ' ';
      command += words[i];
    }
    return command;
  }
  for (std::string_view word : words) {
    // Whole words are compared, so "-Fx" does not count as forced.
    if (is_force_flag(word)) return std::string(start_command);
  }
  return std::string(start_command) + " -F";
}

}  // namespace kov::client
