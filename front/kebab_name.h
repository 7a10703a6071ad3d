#pragma once
// Extension names: lower-case ASCII words of letters and digits joined by single hyphens.

#include <string_view>

namespace kov::front {

bool is_kebab_name(std::string_view name);

// Throws common::Error "{kind} `{name}` must be kebab-case ASCII, ..." unless `name` is
// kebab-case. `kind` is "extension subcommand" or "extension name".
void check_kebab_name(std::string_view name, std::string_view kind);

}  // namespace kov::front
