/*
 * Appends JSON strings and integers to the end of the caller's buffer, leaving what it already
 * holds alone. A string goes out as runs of bytes that need no escape, copied whole, with one
 * escape written between two runs. Bytes of 0x80 and above count as plain, so UTF-8 passes through
 * unchanged and unchecked.
 */
#include "protocol/json_writer.h"

#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kov::protocol {
namespace {

// Escape for each byte: 0 = none, 'u' = \u00XX, else the letter after the backslash.
constexpr auto kEscape = [] {
  struct Table {
    char e[256];
  } t{};
  // All 32 control bytes get the long form first; the letters below then overwrite five of them,
  // so this loop must stay ahead.
  for (int i = 0; i < 0x20; ++i) t.e[i] = 'u';
  t.e[0x08] = 'b';
  t.e[0x09] = 't';
  t.e[0x0A] = 'n';
  t.e[0x0C] = 'f';
  t.e[0x0D] = 'r';
  t.e[0x22] = '"';
  t.e[0x5C] = '\\';
  return t;
}();

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  const char* run = p;
  for (;;) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // The unsigned minimum keeps bytes of 0x80 and above out; a signed compare would take them
      // for control bytes.
      __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, control_max), v);  // v <= 0x1F
      __m128i special = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
      int mask = _mm_movemask_epi8(special);
      if (mask != 0) {
        p += __builtin_ctz(static_cast<unsigned>(mask));
        break;
      }
      p += 16;
    }
#endif
    while (p < end && kEscape.e[static_cast<unsigned char>(*p)] == 0) ++p;
    out.append(run, p);
    if (p == end) break;
    unsigned char c = static_cast<unsigned char>(*p);
    char e = kEscape.e[c];
    out += '\\';
    if (e == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += e;
    }
    ++p;
    run = p;
  }
  out += '"';
}

void write_u64(std::string& out, std::uint64_t value) {
  char buf[24];
  // The longest value has 20 digits, so the conversion cannot run out of room.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  out.append(buf, end);
}

void write_i64(std::string& out, std::int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  out.append(buf, end);
}

}  // namespace kov::protocol
