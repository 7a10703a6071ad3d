#pragma once
// The ssh command as shown in messages. Only for display: the arguments given to `ssh` are never
// quoted.

#include <string>
#include <string_view>

namespace kov::client {

// The word as a shell would need it: unchanged when it holds no white space or shell
// metacharacter (the empty word stays empty), else in single quotes with each `'` as `'\''`.
std::string shell_quote(std::string_view word);

// "ssh {destination} {remote_command}", each shell-quoted.
std::string display_ssh_command(std::string_view destination, std::string_view remote_command);

}  // namespace kov::client
