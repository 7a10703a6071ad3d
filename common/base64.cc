/*
 * Encodes bytes to padded Base64 and decodes it strictly, using lookup tables built at compile
 * time. Decoding takes complete quads through a fast loop that tests four symbols at once, and
 * leaves the last four or fewer to a slower pass that handles padding and unused bits. The vector
 * form sizes its memory by the capacity function, decodes into it, then shrinks it to the returned
 * count. The order of the checks decides which error a text with several faults gets.
 */
#include "common/base64.h"

#include <fmt/format.h>

#include <array>

#include "common/error.h"

namespace kov::common {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

constexpr std::array<std::uint8_t, 256> kDecode = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return t;
}();

// Per-position tables: the symbol's 6 bits already shifted into a 24-bit group; an invalid symbol
// sets bit 24.
constexpr std::uint32_t kBad = 1u << 24;
template <int Shift>
constexpr std::array<std::uint32_t, 256> shifted() {
  std::array<std::uint32_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    // "B" has value 1, so its entry for the first position is 1 << 18. Valid entries stay below
    // bit 24, so the mark of a bad symbol survives when four are ORed together.
    t[i] = kDecode[i] == kInvalid ? kBad : static_cast<std::uint32_t>(kDecode[i]) << Shift;
  }
  return t;
}
constexpr auto kD0 = shifted<18>();
constexpr auto kD1 = shifted<12>();
constexpr auto kD2 = shifted<6>();
constexpr auto kD3 = shifted<0>();

[[noreturn]] void invalid_byte(std::size_t offset, unsigned char byte) {
  throw Error(fmt::format("Invalid symbol {}, offset {}.", byte, offset));
}

}  // namespace

void base64_encode(std::string& out, std::span<const std::uint8_t> bytes) {
  std::size_t n = bytes.size();
  std::size_t start = out.size();
  // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Text already
  // in the string is kept, since the output is appended.
  out.resize(start + (n + 2) / 3 * 4);
  char* o = out.data() + start;
  const std::uint8_t* p = bytes.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    // Bytes 1, 2, 3 make 0x010203, which splits into 0, 16, 8, 3 and so "AQID".
    std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kAlphabet[v & 63];
    o += 4;
  }
  if (n - i == 1) {
    std::uint32_t v = std::uint32_t{p[i]} << 16;
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kPad;
    o[3] = kPad;
  } else if (n - i == 2) {
    std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8);
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kPad;
  }
}

std::size_t base64_decoded_capacity(std::size_t text_size) {
  // An upper bound, not the exact size: 8 characters reserve 9 bytes though they decode to at most
  // 6.
  return text_size / 4 * 3 + 3;
}

std::vector<std::uint8_t> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.resize(base64_decoded_capacity(text.size()));
  out.resize(base64_decode_into(text, out.data()));
  return out;
}

// Canonical decoding with the checks, and the order of checks, of the Base64 decoder whose four
// messages the protocol adopted.
std::size_t base64_decode_into(std::string_view text, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t rem = n % 4;
  // One symbol over a whole quad is checked before the rest, so "QUJD" followed by a newline
  // reports symbol 10 at offset 4 and not a bad length.
  if (rem == 1) {
    unsigned char last = in[n - 1];
    if (last != kPad && kDecode[last] == kInvalid) invalid_byte(n - 1, last);
  }
  // Every complete quad but the last (which may hold padding) goes through the fast loop.
  std::size_t body = n - rem;
  if (rem == 0) body = n >= 4 ? n - 4 : 0;

  // Output is written as decoding goes, so after a throw the caller's memory may already hold the
  // earlier quads.
  std::uint8_t* o = out;
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t v = kD0[in[i]] | kD1[in[i + 1]] | kD2[in[i + 2]] | kD3[in[i + 3]];
    if (v & kBad) {
      // The combined test only says that one of the four is bad; this rescan finds the first.
      // Padding inside the body also counts as invalid, as "=" is not in the alphabet.
      for (std::size_t k = i; k < i + 4; ++k) {
        if (kDecode[in[k]] == kInvalid) invalid_byte(k, in[k]);
      }
    }
    o[0] = static_cast<std::uint8_t>(v >> 16);
    o[1] = static_cast<std::uint8_t>(v >> 8);
    o[2] = static_cast<std::uint8_t>(v);
    o += 3;
  }

  // The suffix: at most four symbols, padding included.
  std::uint8_t morsels[4] = {0, 0, 0, 0};
  std::size_t count = 0;
  std::size_t padding = 0;
  std::size_t first_padding = 0;
  unsigned char last_symbol = 0;
  for (std::size_t k = body; k < n; ++k) {
    std::size_t index = k - body;
    unsigned char b = in[k];
    if (b == kPad) {
      // A quad needs two symbols to yield a byte, so padding in its first two places is a bad
      // symbol.
      if (index < 2) invalid_byte(body + (padding > 0 ? first_padding : index), b);
      if (padding == 0) first_padding = index;
      ++padding;
      continue;
    }
    // A symbol after padding blames the padding: "QQ=A" reports "=" at offset 2.
    if (padding > 0) invalid_byte(body + first_padding, kPad);
    std::uint8_t m = kDecode[b];
    if (m == kInvalid) invalid_byte(k, b);
    last_symbol = b;
    morsels[count++] = m;
  }
  // Empty text passes and decodes to nothing, but a lone symbol carries only 6 bits: "QUJDR" gives
  // length 5.
  if (n > 0 && count < 2) {
    throw Error(fmt::format("Invalid input length: {}", body + count));
  }
  // "QQ" and "QQ=" both fail here; only "QQ==" fills the quad.
  if ((padding + count) % 4 != 0) throw Error("Invalid padding");
  std::size_t tail = count * 6 / 8;
  std::uint32_t bits = (std::uint32_t{morsels[0]} << 26) | (std::uint32_t{morsels[1]} << 20) |
                       (std::uint32_t{morsels[2]} << 14) | (std::uint32_t{morsels[3]} << 8);
  // Selects the bits below the whole bytes, which must be zero so that each byte string has one
  // encoding. With "QR==" one byte is kept and R leaves a bit set below it, so symbol 82 at offset
  // 1 is refused.
  std::uint32_t mask = tail == 0 ? ~0u : ~0u >> (tail * 8);
  if (count > 0 && (bits & mask) != 0) {
    throw Error(fmt::format("Invalid last symbol {}, offset {}.", last_symbol, body + count - 1));
  }
  for (std::size_t k = 0; k < tail; ++k) *o++ = static_cast<std::uint8_t>(bits >> (24 - 8 * k));
  return static_cast<std::size_t>(o - out);
}

}  // namespace kov::common
