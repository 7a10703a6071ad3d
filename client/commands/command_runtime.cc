/*
 * Runs one coroutine to completion on a private io_context, blocking the calling thread, and
 * passes the coroutine's exception on to the caller.
 */
#include "client/commands/command_runtime.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <exception>
#include <optional>
#include <system_error>

#include "client/link/io_error.h"
#include "common/error.h"

namespace kov::client {

void run_on_command_runtime(const std::string& build_context,
                            const std::function<asio::awaitable<void>()>& body) {
  // Held in an optional so that construction can fail inside the try block and destruction can
  // happen before the failure is rethrown.
  std::optional<asio::io_context> runtime;
  try {
    runtime.emplace(1);
  } catch (const std::system_error& e) {
    throw io_error(e.code()).context(build_context);
  }
  std::exception_ptr failure;
  asio::co_spawn(*runtime, body(), [&](std::exception_ptr e) {
    failure = e;
    // Background tasks (an ssh error collector) must not keep the command alive.
    runtime->stop();
  });
  runtime->run();
  runtime.reset();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kov::client
