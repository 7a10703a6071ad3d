#pragma once
// The completion token of our coroutines that branch on an operation's error code instead of
// catching it: `auto [ec, n] = co_await socket.async_read_some(buffer, use_tuple);`.

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

namespace kov::common {

inline constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

}  // namespace kov::common
