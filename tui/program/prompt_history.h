#pragma once
// The prompt history file `input-history.json`: one compact JSON array of the submitted lines,
// oldest first, in the directory `kov-shell` under XDG_DATA_HOME, else under HOME/.local/share
// (an empty variable counts as unset). The directory is kept 0700 and the file 0600. A save
// replaces the file atomically (common/atomic_file.h), so a failed save never leaves a cut-short
// history behind.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/environment.h"

namespace kov::tui {

inline constexpr std::string_view kNoHistoryPathMessage =
    "HOME is not set; set HOME or XDG_DATA_HOME to resolve kov-tui history path";

std::filesystem::path history_path(const client::Environment& env);

// Creates the file's directory (and its ancestors), narrows it to 0700 and the file, when it
// exists, to 0600. Errors: "create history directory {}", "secure history directory {}",
// "secure history file {}".
void ensure_history_dir(const std::filesystem::path& file);

// The compact JSON text of `entries`; "[]" for none.
std::string serialize_prompt_history(const std::vector<std::string>& entries);
// A JSON array of strings, whitespace allowed around the tokens.
std::vector<std::string> parse_prompt_history(std::string_view text);

// The stored list; empty when there is no file. A regular file of any size is read whole; anything
// else is refused without blocking (common/bounded_file.h). Errors: those of history_path and
// ensure_history_dir, "read history file {}", "parse history file {}".
std::vector<std::string> load_prompt_history(const client::Environment& env);

// Replaces the file with `entries`. Errors: those of history_path and ensure_history_dir,
// "open history file {}" (the new file cannot be made, or the path names no regular file),
// "secure history file {}" (the new file's mode cannot be set to 0600), "write history file {}".
void save_prompt_history(const client::Environment& env, const std::vector<std::string>& entries);

}  // namespace kov::tui
