/*
 * Builds the ordered list of programs that callers try from the front. One step gathers facts
 * about this process from the environment and `/proc`; the other turns those facts into a list,
 * looking at the file system only to see which programs exist.
 */
#include "client/daemon/daemon_executable.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "client/config/path_display.h"
#include "client/daemon/path_components.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

namespace fs = std::filesystem;

// The order is the preference within each directory and among the bare names.
constexpr const char* kDaemonNames[] = {"kovd", "kov-daemon"};

void add_unique(std::vector<std::string>& list, std::string entry) {
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(std::move(entry));
}

bool names_regular_file(const fs::path& path) {
  // With the error code, a path that cannot be examined counts as no regular file instead of
  // throwing.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// `path` with its last component replaced by `name`.
fs::path sibling(const fs::path& path, const char* name) {
  fs::path result = path;
  result.replace_filename(name);
  return result;
}

// For `/b/deps/x` this looks at `/b/deps/kovd`, `/b/deps/kov-daemon`, `/b/kovd` and
// `/b/kov-daemon`, in that order.
void add_programs_next_to(std::vector<std::string>& list, const fs::path& executable) {
  std::vector<fs::path> found;
  for (const char* name : kDaemonNames) found.push_back(sibling(executable, name));
  const fs::path dir = executable.parent_path();
  if (dir.filename() == "deps") {
    for (const char* name : kDaemonNames) found.push_back(dir.parent_path() / name);
  }
  for (const fs::path& path : found) {
    if (names_regular_file(path)) add_unique(list, display_path(path));
  }
}

std::optional<std::string> process_argv0() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  if (!cmdline) return std::nullopt;
  std::string first;
  // Arguments in this file end with a NUL byte, so reading up to the first one gives argv[0]. An
  // empty file makes the read fail and gives none.
  if (!std::getline(cmdline, first, '\0')) return std::nullopt;
  return first;
}

}  // namespace

std::vector<std::string> daemon_executable_candidates(const CandidateSources& sources) {
  // The given program is not checked for existence, and nothing else is tried after it, not even
  // the bare names.
  if (sources.daemon_bin) return {*sources.daemon_bin};
  std::vector<std::string> list;
  if (sources.current_exe) add_programs_next_to(list, *sources.current_exe);
  if (sources.argv0 && path_components(*sources.argv0).size() > 1) {
    fs::path argv0 = *sources.argv0;
    bool usable = true;
    if (argv0.is_relative()) {
      // A relative argv[0] means something only together with the current directory, so without
      // one it is skipped.
      usable = sources.current_dir.has_value();
      if (usable) argv0 = *sources.current_dir / argv0;
    }
    if (usable && names_regular_file(argv0)) add_programs_next_to(list, argv0);
  }
  for (const char* name : kDaemonNames) add_unique(list, name);
  return list;
}

CandidateSources process_candidate_sources(const Environment& env) {
  CandidateSources sources;
  if (auto bin = env.get("KOV_DAEMON_BIN"); bin && common::is_valid_utf8(*bin)) {
    sources.daemon_bin = *bin;
  }
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (!ec) sources.current_exe = exe;
  sources.argv0 = process_argv0();
  // Reusing `ec` is fine: a successful call clears it, so a failure to resolve the executable does
  // not hide the current directory.
  fs::path cwd = fs::current_path(ec);
  if (!ec) sources.current_dir = cwd;
  return sources;
}

std::vector<std::string> daemon_executable_candidates(const Environment& env) {
  return daemon_executable_candidates(process_candidate_sources(env));
}

}  // namespace kov::client
