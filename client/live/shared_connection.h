#pragma once
// A validated connection split for use by two tasks at once: the reconnect task reads daemon
// messages through the reader while the writer task writes queued requests through the writer.
// A pending read never holds up a write; the stream closes once both halves are gone.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "client/link/connection.h"
#include "client/link/daemon_stream.h"
#include "client/link/frame_reader.h"
#include "protocol/message.h"

namespace kov::client {

// The daemon's advertised capabilities; absent while not known.
using CapabilitySet = std::optional<std::set<std::string>>;

struct ConnectionReader {
  std::shared_ptr<DaemonStream> stream;
  // Carries over what the connection had already read past its last reply.
  FrameReader frames;
};

struct ConnectionWriter {
  std::shared_ptr<DaemonStream> stream;
  std::shared_ptr<const CapabilitySet> capabilities;
  // Continues the connection's own numbering: 3 after a plain connect.
  std::uint32_t next_request_id = 1;
};

struct SharedConnection {
  ConnectionReader reader;
  ConnectionWriter writer;
};

SharedConnection new_shared_connection(Connection connection);

// The next message from the daemon, read as read_message reads it ("read length prefix", the
// size limit, "read message body", "deserialize message", "early eof"). One call at a time; an
// abandoned call loses the part of a frame it had read.
asio::awaitable<protocol::Message> read_next_message(ConnectionReader& reader);

}  // namespace kov::client
