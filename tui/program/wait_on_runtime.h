#pragma once
// Running one task on the runtime (driven by another thread) and waiting for it on this one.

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <optional>

namespace kov::tui {

namespace wait_detail {
// co_spawn needs a default-constructible result to pass an exception on.
template <class T>
asio::awaitable<std::optional<T>> as_optional(asio::awaitable<T> task) {
  co_return co_await std::move(task);
}
}  // namespace wait_detail

// The task's result; its exception is rethrown here.
template <class T>
T wait_on_runtime(asio::io_context& runtime, asio::awaitable<T> task) {
  return std::move(
      *asio::co_spawn(runtime, wait_detail::as_optional(std::move(task)), asio::use_future).get());
}

}  // namespace kov::tui
