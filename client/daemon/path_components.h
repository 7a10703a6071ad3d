#pragma once
// A path split the way a path walk sees it, for comparing paths and counting their parts.

#include <string_view>
#include <vector>

namespace kov::client {

// The root (`/`), a leading `.`, then every name other than empty and `.`: `a//b`, `a/b/` and
// `a/./b` have the same components, `kovd` has one and `./kovd` two.
std::vector<std::string_view> path_components(std::string_view path);

}  // namespace kov::client
