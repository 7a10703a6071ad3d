#pragma once
// Where `kov` looks for a program of its own command set (`kov-client`, `kov-tui`, `kov-daemon`).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::front {

// Paths to try in order, without two that name the same place (see same_path).
using FirstPartyCandidates = std::vector<std::string>;

// Appends `path` unless an equal path is already listed.
void push_unique_path(FirstPartyCandidates& candidates, std::string path);

// Appends `path` (through push_unique_path) only when it names an executable file.
void push_if_executable(FirstPartyCandidates& candidates, std::string path);

// The candidates for `program`: beside the running executable, in the directory above it when
// it runs from a `deps` directory, the first executable file along PATH, and last the bare name.
// `executable_path` is the running executable's path (none when unknown), `path_value` the
// value of PATH (none when unset).
FirstPartyCandidates first_party_candidates(std::string_view program,
                                            const std::optional<std::string>& executable_path,
                                            const std::optional<std::string>& path_value);

// The running executable's path, symbolic links resolved; none when the system cannot tell.
std::optional<std::string> current_executable_path();

}  // namespace kov::front
