/*
 * Runs the debug client's coroutine to its end on a private, single-threaded event loop, blocking
 * the calling thread meanwhile.
 */
#include "tui/program/debug_command.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <exception>
#include <optional>

#include "common/error.h"
#include "tui/debug/debug_client.h"

namespace kov::tui {

void run_debug_command(const std::string& socket_path, const debug::TuiDebugRequestBody& body) {
  // Declared outside the block because the completion handler writes to it by reference; the error
  // is rethrown only after the loop has been destroyed.
  std::exception_ptr failure;
  {
    std::optional<asio::io_context> runtime;
    common::with_context("build the asynchronous runtime for the debug client",
                         [&] { runtime.emplace(1); });
    asio::co_spawn(*runtime, debug::run_debug_client(socket_path, body),
                   [&](std::exception_ptr e) { failure = e; });
    runtime->run();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kov::tui
