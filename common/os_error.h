#pragma once
// Operating-system errors as this project words them: "{strerror text} (os error {errno})".

#include <string>

#include "common/error.h"

namespace kov::common {

std::string os_error_text(int errnum);

// An Error carrying os_error_text(errnum).
Error os_error(int errnum);

// os_error(errno) with `context` as its outer message.
Error os_error_with_context(std::string context, int errnum);

}  // namespace kov::common
