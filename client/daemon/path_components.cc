/*
 * Splits a path purely as text, keeping `..` as an ordinary name. The returned views point into
 * the caller's text, which must outlive them.
 */
#include "client/daemon/path_components.h"

namespace kov::client {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> components;
  if (path.starts_with('/')) {
    components.push_back(path.substr(0, 1));
  } else if (path == "." || path.starts_with("./")) {
    components.push_back(path.substr(0, 1));
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") components.push_back(part);
    // After the last part this passes the size and ends the loop.
    start = end + 1;
  }
  return components;
}

}  // namespace kov::client
