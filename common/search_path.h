#pragma once
// The search path (`PATH`): its elements and the executable files found along it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::common {

// The value split at every `:`; an empty element (also an empty value) is the working directory.
std::vector<std::string> split_search_path(std::string_view value);

// `element`/`name`. The working directory (an empty element) gives "./name", so that the file
// that runs is the one that was checked and is never looked up again.
std::string join_search_element(std::string_view element, std::string_view name);

// A regular file with at least one execute permission bit, following symbolic links. Paths that
// cannot be examined (missing, access refused, holding a NUL byte) are not executable files.
bool is_executable_file(const std::string& path);

// The first element/name along `path_value` that is an executable file; none when `path_value`
// is absent (PATH unset) or no element holds one.
std::optional<std::string> find_executable_on_path(std::string_view name,
                                                   std::optional<std::string_view> path_value);

// The value of PATH, when set.
std::optional<std::string> search_path_value();

// The system's default search path, for when PATH is unset.
std::string default_search_path();

}  // namespace kov::common
