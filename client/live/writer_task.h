#pragma once
// The writer task of one connection: takes the queued requests in order and writes each as one
// whole frame; never waits for a reply.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "client/live/connection_handle.h"
#include "client/live/shared_connection.h"
#include "common/chan.h"

namespace kov::client {

// Starts the writer task on `executor` and returns the connection's first handle.
ConnectionHandle spawn_writer(const asio::any_io_executor& executor, ConnectionWriter writer);

// Runs until every handle is gone and the queue is empty (debug event "writer task exiting"),
// or until a request cannot be encoded ("encode request") or written ("write to socket"): then
// the error event "writer task send error", and what is still queued is dropped.
asio::awaitable<void> writer_task(common::Receiver<QueuedRequest> queue, ConnectionWriter writer);

}  // namespace kov::client
