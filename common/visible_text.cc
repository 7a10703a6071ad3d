/*
 * Rewrites text so that control characters show as escapes while line feeds, tabs and printable
 * characters pass through. One loop sorts each position into ASCII, invalid byte or multi-byte
 * sequence, and both kinds of control go through append_code_point_escape.
 */
#include "common/visible_text.h"

#include <fmt/format.h>

#include "common/utf8.h"

namespace kov::common {

void append_code_point_escape(std::string& out, char32_t code_point) {
  switch (code_point) {
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    default:
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point));
  }
}

std::string visible_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
        append_code_point_escape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const size_t length = utf8_sequence_length(text.substr(i));
    // Only one byte is consumed, so a broken sequence shows byte by byte: a cut-off E2 82 becomes
    // `\xe2\x82`.
    if (length == 0) {
      out += fmt::format("\\x{:02x}", byte);
      ++i;
      continue;
    }
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (byte == 0xC2 && second <= 0x9F) {
      append_code_point_escape(out, second);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace kov::common
