#pragma once
// Base64, standard alphabet with padding (the wire's bytes members, the terminal's clipboard
// sequence). The decoder is canonical: padding required, no whitespace, unused bits zero. Its
// failures are common::Error with exactly one of "Invalid symbol {}, offset {}.", "Invalid input
// length: {}", "Invalid last symbol {}, offset {}." or "Invalid padding".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kov::common {

void base64_encode(std::string& out, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> base64_decode(std::string_view text);
// The same decoding into memory of the caller's, with room for base64_decoded_capacity() bytes;
// returns how many bytes were decoded.
std::size_t base64_decoded_capacity(std::size_t text_size);
std::size_t base64_decode_into(std::string_view text, std::uint8_t* out);

}  // namespace kov::common
