#pragma once
// The checks `kov run` makes before it hands its arguments to `kov-client run`.

#include <string>
#include <string_view>
#include <vector>

namespace kov::front {

// Accepts exactly one path ending in `.kov` and at most one `--session-refresh`, in any order;
// throws common::Error naming the first offending argument otherwise. The file is not opened.
void check_run_arguments(const std::vector<std::string>& args);

// Whether the final component of `path` has the extension `kov` (text after its last dot; none
// for a name without a dot, a name whose only dot leads, and `..`).
bool has_kov_extension(std::string_view path);

}  // namespace kov::front
