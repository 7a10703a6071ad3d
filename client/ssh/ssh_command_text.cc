/*
 * Builds the text of an ssh command for messages, quoting a word only when it holds a character
 * from a fixed set.
 */
#include "client/ssh/ssh_command_text.h"

#include <fmt/format.h>

namespace kov::client {

std::string shell_quote(std::string_view word) {
  constexpr std::string_view special = "\t\n !\"$&';<>\\`|";
  if (word.find_first_of(special) == std::string_view::npos) return std::string(word);
  std::string quoted = "'";
  for (char ch : word) {
    if (ch == '\'') {
      // Nothing can be escaped inside single quotes, so the quotes are closed, an escaped one is
      // added and they are opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted.push_back(ch);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::string display_ssh_command(std::string_view destination, std::string_view remote_command) {
  return fmt::format("ssh {} {}", shell_quote(destination), shell_quote(remote_command));
}

}  // namespace kov::client
