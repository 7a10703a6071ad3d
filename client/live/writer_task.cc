/*
 * Moves requests from a bounded queue onto one connection's stream in a detached coroutine.
 * spawn_writer makes the queue, gives the receiving end to writer_task and returns the sending end
 * in a handle, with a counter for request ids. The task sends each request under the id it already
 * carries, and stops when the queue closes or at the first failure.
 */
#include "client/live/writer_task.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "client/link/frame_writer.h"
#include "common/error.h"
#include "common/logging.h"
#include "protocol/envelope.h"

namespace kov::client {
namespace {

constexpr std::string_view kLogTarget = "daemon_link";

void log_exiting() {
  common::log_event(common::LogLevel::Debug, kLogTarget, "writer task exiting");
}

void log_send_error(const std::exception& error) {
  const auto* chain = dynamic_cast<const common::Error*>(&error);
  const std::string text = chain ? common::one_line(*chain) : error.what();
  common::log_event(common::LogLevel::Error, kLogTarget, "writer task send error",
                    {{"error", text}});
}

}  // namespace

ConnectionHandle spawn_writer(const asio::any_io_executor& executor, ConnectionWriter writer) {
  // The counter and the capabilities are taken before writer is moved into the task below;
  // afterwards it would be a moved-from object.
  auto counter = std::make_shared<std::atomic<std::uint32_t>>(writer.next_request_id);
  auto capabilities = writer.capabilities;
  auto [sender, receiver] = common::bounded_chan<QueuedRequest>(kWriterQueueCapacity);
  asio::co_spawn(executor, writer_task(std::move(receiver), std::move(writer)), asio::detached);
  return ConnectionHandle{std::move(sender), std::move(counter), std::move(capabilities)};
}

asio::awaitable<void> writer_task(common::Receiver<QueuedRequest> queue, ConnectionWriter writer) {
  for (;;) {
    std::optional<QueuedRequest> next = co_await queue.async_recv();
    if (!next) break;
    try {
      const protocol::Message message{
          protocol::Request{next->id, std::nullopt, std::move(next->payload)}};
      // The whole frame is built first, so a request that cannot be encoded puts no bytes on the
      // stream.
      const std::string frame = protocol::encode_message_frame(message);
      co_await write_all(*writer.stream, frame);
    } catch (const std::exception& error) {
      log_send_error(error);
      // A failed write may have left part of a frame on the stream, and a later frame would be
      // read as its remainder, so the task gives up.
      break;
    }
  }
  log_exiting();
}

}  // namespace kov::client
