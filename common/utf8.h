#pragma once
// UTF-8 checks shared by every program.

#include <string_view>

namespace kov::common {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace kov::common
