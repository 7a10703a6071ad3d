#pragma once
// The one-line form of a command or pipeline used in labels and record lines, and the rule that
// puts a command's warnings in front of its record text.

#include <string>
#include <string_view>
#include <vector>

namespace kov::tui {

// Runs of Unicode white space become one space, the ends are trimmed; a result longer than 96
// characters keeps its first 96 followed by "...".
std::string compact_text(std::string_view text);

// No warnings: `text`. Otherwise the warnings one per line, then an empty line and `text` (just
// the warnings when `text` is empty).
std::string join_warnings(const std::vector<std::string>& warnings, std::string_view text);

}  // namespace kov::tui
