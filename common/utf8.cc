/*
 * Measures, checks, repairs and produces UTF-8. The checks, the repair and the search for a
 * character's start all rest on utf8_sequence_length, which judges only the bytes at the front of
 * a view; the two scanning loops step forward by the lengths it reports. append_utf8 goes the
 * other way and checks nothing.
 */
#include "common/utf8.h"

#include <cstdint>

namespace kov::common {

size_t utf8_sequence_length(std::string_view bytes, size_t* invalid_len) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  auto fail = [&](size_t consumed) -> size_t {
    if (invalid_len) *invalid_len = consumed == 0 ? 1 : consumed;
    return 0;
  };
  if (n == 0) return fail(1);
  uint8_t c = p[0];
  if (c < 0x80) return 1;
  size_t len;
  // Bounds of the second byte, which rule out overlong forms, surrogates and > U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 the surrogate U+D800; the
    // narrowed bounds refuse both at the second byte.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return fail(1);
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= n) return fail(i);
    uint8_t b = p[i];
    bool ok = i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    // The offending byte is not counted, since it may start a character itself: E2 28 reports 1,
    // and 28 is then read as `(`.
    if (!ok) return fail(i);
  }
  return len;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t len = utf8_sequence_length(bytes.substr(i));
    if (len == 0) return false;
    i += len;
  }
  return true;
}

size_t character_start(std::string_view text, size_t at) {
  // A sequence has at most 4 bytes, so its start lies at most 3 back. For C3 A9 and `at` 1, length
  // 2 exceeds distance 1 and the result is 0.
  for (size_t back = 1; back <= 3 && back <= at; ++back) {
    if (utf8_sequence_length(text.substr(at - back)) > back) return at - back;
  }
  return at;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad = 0;
    size_t len = utf8_sequence_length(bytes.substr(i), &bad);
    if (len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xc0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(char(0xe0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(char(0x80 | (c & 0x3f)));
  } else {
    out.push_back(char(0xf0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(char(0x80 | (c & 0x3f)));
  }
}

}  // namespace kov::common
