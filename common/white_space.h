#pragma once
// Unicode white space (the characters with the White_Space property) in UTF-8 text: trimming and
// splitting words, as settings and host names are checked.

#include <string_view>
#include <vector>

namespace kov::common {

bool is_white_space(char32_t c);

// `text` without the white space at both ends. Bytes that are not valid UTF-8 count as text.
std::string_view trim_white_space(std::string_view text);

// The non-empty runs of `text` between white space.
std::vector<std::string_view> split_white_space(std::string_view text);

// Calls `f` with each code point of `text` and its byte offset and length; a byte that does not
// start a valid sequence is passed as U+FFFD with length 1.
template <class F>
void for_each_code_point(std::string_view text, F&& f);

// Decodes the code point at `pos`; sets `*len` to its byte length (1 for an invalid byte, which
// decodes as U+FFFD).
char32_t decode_code_point(std::string_view text, size_t pos, size_t* len);

template <class F>
void for_each_code_point(std::string_view text, F&& f) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len = 0;
    char32_t c = decode_code_point(text, pos, &len);
    f(c, pos, len);
    pos += len;
  }
}

}  // namespace kov::common
