/*
 * Starts a program of the command set by trying a list of candidate paths in order until one
 * starts, then waits for that child and turns its end into an exit code.
 */
#include "front/first_party.h"

#include <fmt/format.h>

#include <cerrno>

#include "common/error.h"
#include "common/os_error.h"
#include "common/search_path.h"
#include "common/utf8.h"
#include "front/child_signals.h"
#include "front/first_party_candidates.h"
#include "front/program_start.h"

namespace kov::front {

int run_first_party(const std::string& program, const std::vector<std::string>& args) {
  const FirstPartyCandidates candidates =
      first_party_candidates(program, current_executable_path(), common::search_path_value());
  // Set up before the first start, so it already exists when a child begins to run.
  SignalsPassedToChild signals;
  for (const std::string& candidate : candidates) {
    const std::string failed = fmt::format("failed to run `{}`", common::to_utf8_lossy(candidate));
    auto started = start_program(candidate, args);
    if (auto* errnum = std::get_if<int>(&started)) {
      // Only ENOENT moves on to the next candidate; EACCES, for example, ends the search with an
      // error even if a later candidate would start.
      if (*errnum == ENOENT) continue;
      throw common::os_error_with_context(failed, *errnum);
    }
    const common::ExitStatus status = common::with_context(
        failed, [&] { return signals.wait(std::get<common::Child>(started)); });
    return status.code.value_or(1);
  }
  throw common::Error(fmt::format(
      "required kov command `{}` was not found next to `kov` or on PATH; install the full "
      "kov-shell command set",
      common::to_utf8_lossy(program)));
}

}  // namespace kov::front
