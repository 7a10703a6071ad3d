/*
 * Looks variables up by a linear walk over a copied list, so later changes to the process's
 * environment do not show in it.
 */
#include "client/config/environment.h"

#include <unistd.h>

#include <cstring>

namespace kov::client {

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const auto& [n, v] : variables) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::optional<std::string> Environment::get_non_empty(std::string_view name) const {
  auto value = get(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

Environment process_environment() {
  Environment env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* text = *entry;
    const char* eq = std::strchr(text, '=');
    // An entry without `=` is skipped; the first `=` splits, so `A=b=c` gives `A` and `b=c`.
    if (!eq) continue;
    env.variables.emplace_back(std::string(text, eq), std::string(eq + 1));
  }
  return env;
}

}  // namespace kov::client
