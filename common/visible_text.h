#pragma once
// Text that a peer wrote (the daemon, ssh, a remote host) made safe to print on a terminal:
// control characters cannot move the cursor, erase a line, retitle the window or start an
// escape sequence; they are shown in the escaped form the debug text of protocol values uses.

#include <string>
#include <string_view>

namespace kov::common {

// `text` with every C0 control other than line feed and tab, DEL and every C1 control
// (U+0080 to U+009F) escaped: NUL as `\0`, carriage return as `\r`, the others as `\u{1b}`
// (the code point in lower-case hexadecimal). A byte that does not belong to valid UTF-8 is
// shown as `\x9b`. Everything else, backslashes included, is kept as it is.
std::string visible_text(std::string_view text);

// Appends the escape of one code point: `\0`, `\t`, `\r` and `\n` for those four, else `\u{`,
// the code point in lower-case hexadecimal without leading zeros, `}`.
void append_code_point_escape(std::string& out, char32_t code_point);

}  // namespace kov::common
