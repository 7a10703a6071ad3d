/*
 * Checks the arguments of `kov run` in one pass, taking each as the refresh flag, an unknown
 * option or the path, and tests the path's extension last. Nothing is returned or changed; coming
 * back without an exception is the approval.
 */
#include "front/run_arguments.h"

#include <fmt/format.h>

#include <optional>

#include "common/error.h"
#include "common/utf8.h"

namespace kov::front {
namespace {

constexpr std::string_view refresh_flag = "--session-refresh";

// The last component of `path` that names something: empty and `.` components are skipped,
// as in "dir.kov/" or "dir.kov/.". None for `/`, `.` or an empty path.
std::optional<std::string_view> final_component(std::string_view path) {
  std::optional<std::string_view> last;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  return last;
}

}  // namespace

bool has_kov_extension(std::string_view path) {
  auto name = final_component(path);
  if (!name || *name == "..") return false;
  size_t dot = name->rfind('.');
  // A dot at position 0 marks a hidden file, not an extension: `.kov` is refused, while `a.kov`
  // has its dot at 1 and passes.
  if (dot == std::string_view::npos || dot == 0) return false;
  return name->substr(dot + 1) == "kov";
}

void check_run_arguments(const std::vector<std::string>& args) {
  bool refresh_seen = false;
  std::optional<std::string_view> path;
  for (const std::string& arg : args) {
    // Empty arguments and invalid UTF-8 skip both option tests and count as the path, so a file
    // name need not be valid text. An empty path then fails the extension test.
    const bool is_text = common::is_valid_utf8(arg) && !arg.empty();
    if (is_text && arg == refresh_flag) {
      if (refresh_seen) throw common::Error("`--session-refresh` may only be specified once");
      refresh_seen = true;
      continue;
    }
    if (is_text && arg.front() == '-') {
      throw common::Error(fmt::format("unknown `kov run` option `{}`", arg));
    }
    if (path) throw common::Error("`kov run` accepts exactly one .kov file path");
    path = arg;
  }
  if (!path) throw common::Error("`kov run` expects a .kov file path");
  if (!has_kov_extension(*path)) {
    throw common::Error("`kov run` only accepts files with the .kov extension");
  }
}

}  // namespace kov::front
