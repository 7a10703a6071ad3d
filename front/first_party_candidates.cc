/*
 * Builds the ordered list of paths at which a program may be found, and reads the running
 * executable's own path to anchor it. The executable's directory comes first, then the search
 * path, and the bare name closes the list. Additions go through push_unique_path, so the earliest
 * spelling of a place keeps its position.
 */
#include "front/first_party_candidates.h"

#include <unistd.h>

#include <algorithm>

#include "common/search_path.h"
#include "front/path_identity.h"

namespace kov::front {
namespace {

// The directory holding `path`, which names a file by an absolute or relative path; none for
// the root or a bare name.
std::optional<std::string> parent_directory(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path == "/") return std::nullopt;
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  // Nothing is left when the only slash leads the path: "/kov" has the parent "/".
  if (parent.empty()) return std::string("/");
  return std::string(parent);
}

std::string_view last_component(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string join(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (joined.empty() || joined.back() != '/') joined.push_back('/');
  joined += name;
  return joined;
}

}  // namespace

void push_unique_path(FirstPartyCandidates& candidates, std::string path) {
  bool listed = std::any_of(candidates.begin(), candidates.end(),
                            [&](const std::string& known) { return same_path(known, path); });
  if (!listed) candidates.push_back(std::move(path));
}

void push_if_executable(FirstPartyCandidates& candidates, std::string path) {
  if (common::is_executable_file(path)) push_unique_path(candidates, std::move(path));
}

FirstPartyCandidates first_party_candidates(std::string_view program,
                                            const std::optional<std::string>& executable_path,
                                            const std::optional<std::string>& path_value) {
  FirstPartyCandidates candidates;
  if (executable_path) {
    if (auto directory = parent_directory(*executable_path)) {
      push_if_executable(candidates, join(*directory, program));
      // For an executable /b/deps/t, /b/deps is tried first and /b after it.
      if (last_component(*directory) == "deps") {
        if (auto above = parent_directory(*directory)) {
          push_if_executable(candidates, join(*above, program));
        }
      }
    }
  }
  if (path_value) {
    if (auto found = common::find_executable_on_path(program, *path_value)) {
      push_unique_path(candidates, std::move(*found));
    }
  }
  // Added without the executable check, so the list is never empty; start_program looks a name
  // without a slash up along PATH by itself.
  push_unique_path(candidates, std::string(program));
  return candidates;
}

std::optional<std::string> current_executable_path() {
  std::string buffer(256, '\0');
  while (true) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    // readlink does not report truncation, so a result that fills the buffer may be cut off. Only
    // a shorter one is accepted; otherwise the buffer doubles, from 256 to 512 and so on, and the
    // link is read again.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kov::front
