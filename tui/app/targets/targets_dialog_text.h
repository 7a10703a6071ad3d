#pragma once
// The Targets dialog as text: what the popup draws, what Ctrl+Y copies and what clicks map back
// to rows.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kov::tui {

struct App;

struct TargetsDialogText {
  std::string text;                // lines joined with "\n"
  std::vector<size_t> row_starts;  // the line on which each profile row starts
};

// Nothing when the dialog is not open.
std::optional<TargetsDialogText> targets_dialog_lines(const App& app);

// `path` with the home directory (HOME, whole components only) written as "~"; as it is, its
// invalid bytes replaced, otherwise.
std::string shorten_home_path(const std::filesystem::path& path);

}  // namespace kov::tui
