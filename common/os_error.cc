#include "common/os_error.h"

#include <fmt/format.h>

#include <cstring>

namespace kov::common {

std::string os_error_text(int errnum) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, errnum);
}

Error os_error(int errnum) {
  return Error(os_error_text(errnum));
}

Error os_error_with_context(std::string context, int errnum) {
  return os_error(errnum).context(std::move(context));
}

}  // namespace kov::common
