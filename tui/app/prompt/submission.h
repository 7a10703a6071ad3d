#pragma once
// Checks a submitted line before it is sent: chain operators ("|||", "|?|", "->", "~>") written
// without white space around them. The check only warns; it never stops a submission.

#include <string>
#include <string_view>
#include <vector>

namespace kov::tui {

// One "Warning: missing spaces around `{op}`; did you mean `{suggestion}`?" per operator that
// lacks white space on either side, in text order. Operators inside double quotes (where a
// backslash escapes the next character) are not operators.
std::vector<std::string> check_chain_spacing(std::string_view text);

}  // namespace kov::tui
