/*
 * Decides whether a connection to the local daemon can be kept, and replaces the daemon when its
 * version differs and the user asked for that. The connection is validated first, because that
 * step yields the version to compare. A problem on the way to a restart hands back the old
 * connection with a warning, while a failed validation yields none. Once the restart command has
 * succeeded, the old connection is given up and ensure_local_daemon supplies a new one.
 */
#include "client/daemon/daemon_lifecycle.h"

#include <fmt/format.h>

#include <cstdio>

#include "client/config/path_display.h"
#include "client/daemon/captured_run.h"
#include "client/daemon/daemon_executable.h"
#include "client/daemon/daemon_restart.h"
#include "client/daemon/lifecycle_output.h"
#include "client/daemon/version_check.h"
#include "client/link/handshake.h"
#include "client/link/unix_stream.h"
#include "common/logging.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

// True when `text` split at white space holds the word `word`.
bool has_word(std::string_view text, std::string_view word) {
  constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";
  size_t start = text.find_first_not_of(kWhiteSpace);
  while (start != std::string_view::npos) {
    const size_t end = text.find_first_of(kWhiteSpace, start);
    // Whole words are compared, so `1.10` does not match `1.1`. For a last word that runs to the
    // end of the text, `end` is npos: substr then takes the rest, and the next search finds
    // nothing and ends the loop.
    if (text.substr(start, end == std::string_view::npos ? end : end - start) == word) return true;
    start = text.find_first_not_of(kWhiteSpace, end);
  }
  return false;
}

// Whether some candidate's `--version` output names the client version. Candidates that cannot
// be run or fail are passed over.
bool candidate_reports_client_version(const std::vector<std::string>& candidates) {
  // Each candidate runs to completion on the calling thread, and the search stops at the first
  // match.
  for (const std::string& candidate : candidates) {
    try {
      const CapturedRun run = run_captured(candidate, {"--version"});
      if (run.status.success() &&
          has_word(common::to_utf8_lossy(run.stdout_bytes), CLIENT_VERSION)) {
        return true;
      }
    } catch (const common::Error&) {
    }
  }
  return false;
}

}  // namespace

// The parameters are references, so the objects behind `socket_path` and `env` must live until the
// coroutine finishes.
asio::awaitable<std::optional<Connection>> connect_local_daemon(Connection&& given,
                                                                const std::string& socket_path,
                                                                const Environment& env) {
  // Taken over from the caller's object (a reference, not a parameter copy, for the sake of
  // g++ 12's coroutine temporaries).
  Connection connection = std::move(given);
  if (version_check_disabled(env)) co_return std::move(connection);

  std::string daemon_version;
  std::optional<common::Error> validation_failure;
  try {
    daemon_version = co_await validate_daemon_transport(connection);
  } catch (const common::Error& error) {
    // The error is copied out of the handler, so both kinds of exception share the report below.
    validation_failure = error;
  } catch (const std::exception& error) {
    validation_failure = common::error_from_exception(error);
  }
  if (validation_failure) {
    const std::string text = common::one_line(*validation_failure);
    common::log_event(common::LogLevel::Warn, kLifecycleLogTarget,
                      "local kovd IPC handshake failed", {{"error", text}});
    write_stderr(fmt::format("kov: local kovd did not complete the IPC handshake: {}\n", text));
    co_return std::nullopt;
  }

  const std::optional<VersionMismatch> mismatch = compare_daemon_version(daemon_version);
  if (!mismatch) co_return std::move(connection);
  // Without the switch a mismatch is only reported, and the caller goes on with the daemon that is
  // running.
  if (!switch_variable_on(env, "KOV_AUTO_UPDATE_KOVD")) {
    write_stderr(fmt::format("kov: {}\n", *version_mismatch_warning(mismatch, true)));
    co_return std::move(connection);
  }

  const std::vector<std::string> candidates = daemon_executable_candidates(env);
  // Asked before anything is stopped: if no candidate has the client's version, a restart would
  // cost the running daemon and still leave a mismatch.
  if (!candidate_reports_client_version(candidates)) {
    write_stderr(fmt::format(
        "kov: KOV_AUTO_UPDATE_KOVD=1 was set, but no local kovd candidate reports version {}. "
        "Restart skipped.\n",
        CLIENT_VERSION));
    // This form of the warning leaves out the hint about KOV_AUTO_UPDATE_KOVD, which is already on
    // here.
    print_version_mismatch(mismatch);
    co_return std::move(connection);
  }
  write_stderr(fmt::format("kov: kovd is on v{}, restarting it to load the matching {} build...\n",
                           daemon_version, CLIENT_VERSION));
  std::optional<common::Error> restart_failure;
  try {
    // Blocks the thread until the restart command has finished, so other work on the same thread
    // waits too.
    restart_local_daemon(candidates, socket_path, env);
  } catch (const common::Error& error) {
    restart_failure = error;
  }
  if (restart_failure) {
    write_stderr(fmt::format("kov: auto-restart failed: {}\n", common::one_line(*restart_failure)));
    print_version_mismatch(mismatch);
    co_return std::move(connection);
  }
  { const Connection replaced = std::move(connection); }
  // The old connection was destroyed at the end of the block above, before a new one is opened.
  // The version is not compared again here, so a daemon that still differs cannot cause a restart
  // loop.
  co_return co_await ensure_local_daemon(socket_path, env);
}

common::Error daemon_unavailable_error(const std::string& socket_path) {
  return common::Error(fmt::format("kovd is not available at {}", display_path(socket_path)));
}

}  // namespace kov::client
