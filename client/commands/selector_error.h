#pragma once
// The error of a session selector that is not text, shared by `session` and `fg watch --session`.

#include "common/error.h"

namespace kov::client {

// "session selectors must be valid UTF-8".
common::Error selector_utf8_error();

}  // namespace kov::client
