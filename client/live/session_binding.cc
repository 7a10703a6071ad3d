/*
 * Attaches a fresh connection to one named session before the caller gets to use it. Each call of
 * the connector runs connect_and_bind, which makes the inner attempt and hands the connection by
 * value to bind_named_session. That returns the same connection or throws, and on a throw the
 * connection goes away with the coroutine that owns it.
 */
#include "client/live/session_binding.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "client/config/session_settings.h"
#include "client/link/session_attach.h"
#include "common/error.h"

namespace kov::client {
namespace {

std::string attach_context(const std::string& selector, bool refresh) {
  return session_attach_context("named session", selector, refresh,
                                "restart kov-tui with `--session-refresh` or "
                                "`KOV_SESSION_REFRESH=1` to explicitly replace its scope from "
                                "this process environment");
}

}  // namespace

asio::awaitable<Connection> bind_named_session(Connection connection, std::string selector,
                                               bool refresh) {
  std::optional<protocol::SessionInfo> info;
  std::optional<common::Error> failure;
  try {
    info = co_await attach_named_session(connection, selector, refresh);
  } catch (common::Error& error) {
    // The error is moved out of the handler with its context added, and thrown below. Exceptions
    // of other types pass through without this context.
    failure = std::move(error.context(attach_context(selector, refresh)));
  }
  if (failure) throw std::move(*failure);
  // info holds a value here: the attach either filled it or set failure, which has been thrown by
  // now.
  if (!info->current) {
    throw common::Error(fmt::format(
        "daemon did not make named session `{}` current after a successful attach", selector));
  }
  co_return std::move(connection);
}

asio::awaitable<Connection> connect_and_bind(Connector inner, std::string selector, bool refresh) {
  Connection connection = co_await inner();
  co_return co_await bind_named_session(std::move(connection), std::move(selector), refresh);
}

Connector session_binding_connector(Connector inner, std::string selector, bool refresh) {
  // The lambda keeps its own copies and copies them again for each attempt, so the connector can
  // be called many times.
  return Connector([inner = std::move(inner), selector = std::move(selector), refresh] {
    return connect_and_bind(inner, selector, refresh);
  });
}

}  // namespace kov::client
