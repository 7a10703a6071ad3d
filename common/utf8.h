#pragma once
// UTF-8 checks and conversions shared by every program.

#include <string>
#include <string_view>

namespace kov::common {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Length of the valid UTF-8 sequence at the start of `bytes` (1 to 4), or 0 when the bytes
// there do not start one. When 0, `*invalid_len` receives the length of the maximal subpart to
// replace (at least 1).
size_t utf8_sequence_length(std::string_view bytes, size_t* invalid_len = nullptr);

// The start of the character that holds byte `at` of `text`: the start of a valid UTF-8
// sequence that begins before `at` and runs past it, else `at` itself (a byte that no such
// sequence covers starts a character of its own).
size_t character_start(std::string_view text, size_t at);

// `bytes` as text: every maximal invalid subpart becomes one U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of the scalar value `c` (the caller passes no surrogate and nothing
// above U+10FFFF).
void append_utf8(std::string& out, char32_t c);

}  // namespace kov::common
