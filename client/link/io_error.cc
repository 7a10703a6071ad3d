#include "client/link/io_error.h"

#include <asio/error.hpp>

#include "common/os_error.h"

namespace kov::client {

common::Error io_error(const std::error_code& ec) {
  if (ec == asio::error::eof) return early_eof();
  // The runtime reports system errors in a category of its own, not the standard one.
  if (ec.category() == std::system_category() || ec.category() == asio::system_category()) {
    return common::os_error(ec.value());
  }
  return common::Error(ec.message());
}

Disconnected stream_error(const std::error_code& ec) {
  return Disconnected(io_error(ec).message());
}

Disconnected early_eof() {
  return Disconnected("early eof");
}

}  // namespace kov::client
