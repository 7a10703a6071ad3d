#pragma once
// The typed error of a lost link to the daemon.

#include <string>
#include <utility>

#include "common/error.h"

namespace kov::client {

// The daemon is gone: a daemon stream ended in the middle of a frame, or a read or write on it
// failed. It carries the same messages a plain error would, so reports read the same; code that
// must tell a lost link from a refusal by the daemon (an error reply) or from a message that did
// not decode (both plain common::Error) catches this type. Context added on the way out keeps it.
// Who branches on it: attach_named_session (client/link/session_attach.h) sends no recovery
// request on a lost link. Elsewhere a lost link ends the command like any other failure, and
// kov-tui's reconnect task counts every failed read as a lost link, so neither needs the type.
class Disconnected : public common::Error {
 public:
  using common::Error::Error;

  Disconnected& context(std::string message) & {
    common::Error::context(std::move(message));
    return *this;
  }
  Disconnected&& context(std::string message) && {
    common::Error::context(std::move(message));
    return std::move(*this);
  }
};

}  // namespace kov::client
