#pragma once
// Which programs can start or restart the local daemon, in the order they are tried.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/config/environment.h"

namespace kov::client {

// What the candidate list is made from.
struct CandidateSources {
  std::optional<std::string> daemon_bin;             // KOV_DAEMON_BIN, when valid UTF-8
  std::optional<std::filesystem::path> current_exe;  // this program, links resolved
  std::optional<std::string> argv0;
  std::optional<std::filesystem::path> current_dir;
};

// KOV_DAEMON_BIN alone when given; else, without duplicates: `kovd` and `kov-daemon` next to
// the current executable, then next to argv[0] (only when it has more than one path component
// and names an existing file), each also in the parent of a `deps` directory; then the bare
// names `kovd` and `kov-daemon`. A path is listed only when it names an existing regular file,
// as its display text.
std::vector<std::string> daemon_executable_candidates(const CandidateSources& sources);

// The sources of this process.
CandidateSources process_candidate_sources(const Environment& env);

// daemon_executable_candidates of this process.
std::vector<std::string> daemon_executable_candidates(const Environment& env);

}  // namespace kov::client
