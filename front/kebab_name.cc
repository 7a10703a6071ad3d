/*
 * Tests a name for kebab-case, both ends first and then each character, and can turn a refusal
 * into an error that quotes the name.
 */
#include "front/kebab_name.h"

#include <fmt/format.h>

#include "common/error.h"

namespace kov::front {
namespace {

bool is_word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_kebab_name(std::string_view name) {
  if (name.empty() || !is_word_character(name.front()) || !is_word_character(name.back())) {
    return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (is_word_character(name[i])) continue;
    // Here `i` is at least 1, because the first character has already passed, so `name[i - 1]`
    // exists; `a--b` fails at its second hyphen.
    if (name[i] != '-' || name[i - 1] == '-') return false;
  }
  return true;
}

void check_kebab_name(std::string_view name, std::string_view kind) {
  if (is_kebab_name(name)) return;
  throw common::Error(
      fmt::format("{} `{}` must be kebab-case ASCII, for example `foo` or `foo-bar`", kind, name));
}

}  // namespace kov::front
