#pragma once
// Finding a program on the search path (`PATH`), so that the file that runs is the one checked.

#include <optional>
#include <string>
#include <string_view>

namespace kov::client {

// The first `element/name` along `path_value` that is a regular file we may execute; an empty
// element is the working directory ("./name"). `path_value` absent (PATH unset): the system's
// default search path. None when no element holds one.
std::optional<std::string> find_executable_on_path(std::string_view name,
                                                   const std::optional<std::string>& path_value);

// The value of PATH in this process, when set.
std::optional<std::string> process_search_path();

}  // namespace kov::client
