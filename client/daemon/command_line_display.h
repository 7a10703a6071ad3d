#pragma once
// How a command line that we ran appears in messages: each word shown as is when it is plain,
// else in single quotes.

#include <string>
#include <string_view>
#include <vector>

namespace kov::client {

// The word as text (invalid UTF-8 replaced); unchanged when it is non-empty and made only of
// ASCII letters, digits and `+-./:=@_`, else in single quotes with each `'` written as `'\''`.
std::string quote_word_for_display(std::string_view word);

// The program and each argument quoted for display, joined with single spaces.
std::string display_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace kov::client
