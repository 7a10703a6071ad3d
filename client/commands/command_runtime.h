#pragma once
// The single-threaded runtime on which a kov-client command runs its asynchronous body, on the
// calling thread.

#include <asio/awaitable.hpp>
#include <functional>
#include <string>

namespace kov::client {

// Builds the runtime (its failure is the system error under `build_context`), runs `body` on it
// until the body completes, and drops the runtime with whatever tasks are still pending on it.
// The body's failure is rethrown.
void run_on_command_runtime(const std::string& build_context,
                            const std::function<asio::awaitable<void>()>& body);

}  // namespace kov::client
