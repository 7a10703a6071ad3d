#include "client/link/io_error.h"

#include <asio/error.hpp>

#include "common/os_error.h"

namespace kov::client {

common::Error io_error(const std::error_code& ec) {
  if (ec == asio::error::eof) return early_eof();
  if (ec.category() == std::system_category()) return common::os_error(ec.value());
  return common::Error(ec.message());
}

Disconnected stream_error(const std::error_code& ec) {
  return Disconnected(io_error(ec).message());
}

Disconnected early_eof() {
  return Disconnected("early eof");
}

}  // namespace kov::client
