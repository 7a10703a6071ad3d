#pragma once
// White space as Unicode defines it (the White_Space property), for trimming UTF-8 text.

#include <string_view>

namespace kov::front {

// `text` without the White_Space characters at either end. Invalid bytes are not white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace kov::front
