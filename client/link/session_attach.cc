#include "client/link/session_attach.h"

#include <exception>

#include "client/link/disconnected.h"
#include "common/error.h"

namespace kov::client {

asio::awaitable<protocol::SessionInfo> attach_session(Connection& connection,
                                                      const std::string& selector, bool refresh) {
  // Requests are named locals: temporaries inside a co_await expression are not safe with g++ 12.
  const protocol::RequestPayload request(protocol::request::AttachSession{selector, refresh});
  const std::uint32_t id = co_await send_request(connection, request);
  co_return co_await expect_session_info(connection, id, "attach session");
}

asio::awaitable<protocol::SessionInfo> inspect_session(Connection& connection,
                                                       const std::string& selector) {
  const protocol::RequestPayload request(protocol::request::SessionInfo{selector});
  const std::uint32_t id = co_await send_request(connection, request);
  co_return co_await expect_session_info(connection, id, "inspect session");
}

asio::awaitable<protocol::SessionInfo> attach_named_session(Connection& connection,
                                                            const std::string& selector,
                                                            bool allow_refresh) {
  std::exception_ptr first_failure;
  bool link_lost = false;
  try {
    co_return co_await attach_session(connection, selector, false);
  } catch (const Disconnected&) {
    first_failure = std::current_exception();
    link_lost = true;
  } catch (const common::Error&) {
    first_failure = std::current_exception();
  }
  // A lost link cannot answer an inspect: its failure goes out as it is.
  if (!allow_refresh || link_lost) std::rethrow_exception(first_failure);
  bool needs_refresh = false;
  try {
    protocol::SessionInfo inspected = co_await inspect_session(connection, selector);
    needs_refresh = inspected.scope_state == protocol::ScopeState::NeedsRefresh;
  } catch (const common::Error&) {
    // The inspect error is dropped: the first attach's failure is what the user needs.
  }
  if (!needs_refresh) std::rethrow_exception(first_failure);
  try {
    co_return co_await attach_session(connection, selector, true);
  } catch (common::Error& e) {
    e.context("explicitly refresh named session scope after daemon restart");
    throw;
  }
}

}  // namespace kov::client
