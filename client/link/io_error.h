#pragma once
// Turning the runtime's error codes into this project's error values.

#include <system_error>

#include "client/link/disconnected.h"
#include "common/error.h"

namespace kov::client {

// An OS error (of the standard or the runtime's system category) reads "{strerror text} (os
// error {n})"; other categories keep their own text.
common::Error io_error(const std::error_code& ec);

// A read or write on a daemon stream failed: the text of io_error, as a lost link.
Disconnected stream_error(const std::error_code& ec);

// The cause used when a stream ends in the middle of a read that needed more bytes.
Disconnected early_eof();

}  // namespace kov::client
