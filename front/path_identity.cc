/*
 * Compares two paths by splitting each at its slashes and comparing the parts that matter.
 */
#include "front/path_identity.h"

#include <string>
#include <vector>

namespace kov::front {
namespace {

struct PathComponents {
  bool absolute = false;
  bool leading_dot = false;
  // Views into the path given to components(), which must outlive them.
  std::vector<std::string_view> names;
  bool operator==(const PathComponents&) const = default;
};

PathComponents components(std::string_view path) {
  PathComponents result;
  result.absolute = !path.empty() && path.front() == '/';
  size_t start = 0;
  bool first = true;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    // `./kov` therefore differs from `kov`, while `a/./b/` equals `a/b`. A `..` is kept as an
    // ordinary name, so `a/../b` differs from `b`.
    if (component == "." && first && !result.absolute) result.leading_dot = true;
    if (!component.empty() && component != ".") result.names.push_back(component);
    first = false;
    start = end + 1;
  }
  return result;
}

}  // namespace

bool same_path(std::string_view a, std::string_view b) {
  return a == b || components(a) == components(b);
}

}  // namespace kov::front
