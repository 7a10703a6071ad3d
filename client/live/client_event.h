#pragma once
// What the reconnect task reports about the daemon link, in the order it happens.

#include <string>
#include <variant>

#include "client/live/connection_handle.h"
#include "protocol/message.h"

namespace kov::client {

struct ClientEvent {
  // A message from the daemon on the current connection, as read: response, event or request.
  struct Message {
    protocol::Message message;
  };
  // The current connection is gone: reading failed, or it was dropped for a target switch.
  struct Disconnected {};
  // An attempt failed; its error as one line (the messages of its chain joined by ": ").
  struct ConnectFailed {
    std::string text;
  };
  // A new connection is up and being read; the application writes through this handle.
  struct Connected {
    ConnectionHandle handle;
  };

  std::variant<Message, Disconnected, ConnectFailed, Connected> value;
};

}  // namespace kov::client
