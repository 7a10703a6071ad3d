/*
 * Renders strings and byte lists as readable debug text. Strings are walked once from left to
 * right: runs of plain ASCII are copied whole, quotes and backslashes get a backslash, and
 * non-ASCII characters are decoded, then kept or escaped by their Unicode class. Both entry points
 * append to the caller's string and leave its earlier content alone.
 */
#include "protocol/debug_text.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include "common/visible_text.h"

namespace kov::protocol {
namespace {

// Decodes one UTF-8 sequence at p (strict); returns its length, or 0 when invalid.
std::size_t decode_utf8(const unsigned char* p, std::size_t left, std::uint32_t& cp) {
  utf8proc_int32_t c = 0;
  utf8proc_ssize_t n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(left), &c);
  // Negative means malformed input and zero means nothing was left, so cp stays untouched in both
  // cases.
  if (n <= 0) return 0;
  cp = static_cast<std::uint32_t>(c);
  return static_cast<std::size_t>(n);
}

bool printable(std::uint32_t cp) {
  // A space belongs to category ZS, which the switch rejects, so it has to be let through first.
  if (cp == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return false;
    default:
      return true;
  }
}

bool grapheme_extend(std::uint32_t cp) {
  const utf8proc_property_t* prop = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  return prop->boundclass == UTF8PROC_BOUNDCLASS_EXTEND;
}

}  // namespace

void append_debug_string(std::string& out, std::string_view text) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      const unsigned char* run = p;
      while (p < end && *p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\') ++p;
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      continue;
    }
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    if (c == '\0' || c == '\t' || c == '\r' || c == '\n') {
      common::append_code_point_escape(out, c);
      ++p;
      continue;
    }
    std::uint32_t cp = 0;
    std::size_t n = decode_utf8(p, static_cast<std::size_t>(end - p), cp);
    if (n == 0) {  // not UTF-8: cannot come from the reader; shown as a byte escape
      out += fmt::format("\\x{:02x}", c);
      // Steps one byte only, so a bad byte cannot swallow the text after it: FF 41 becomes \xff
      // followed by A.
      ++p;
      continue;
    }
    // An accent such as U+0301 counts as printable but would merge with the character before it,
    // so extending marks are escaped too.
    if (grapheme_extend(cp) || !printable(cp)) {
      common::append_code_point_escape(out, cp);
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
    }
    p += n;
  }
  out += '"';
}

void append_debug_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{}", bytes[i]);
  }
  out += ']';
}

}  // namespace kov::protocol
