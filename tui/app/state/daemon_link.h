#pragma once
// The link to the daemon as the App holds it; what its changes do to the App is in
// tui/app/daemon/connection_changes.h.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/live/connection_handle.h"
#include "client/live/connector.h"
#include "client/live/restart_hook.h"
#include "common/chan.h"
#include "tui/app/state/pending_request.h"
#include "tui/app/state/pending_role_request.h"

namespace kov::tui {

// The connection and its reconnects, the target and session it is bound to, and the requests and
// output subscriptions that wait on it.
struct DaemonLink {
  std::optional<client::ConnectionHandle> connection;
  bool connected = false;
  std::optional<common::Sender<client::Connector>> reconnect_sender;
  std::optional<client::RestartHook> restart_hook;
  std::optional<std::string> current_target;
  std::optional<std::string> session_name;
  bool session_refresh = false;
  std::map<std::uint32_t, PendingRequest> pending_requests;
  std::map<std::uint32_t, PendingRoleRequest> pending_role_requests;
  std::vector<OutputTarget> subscribed_outputs;  // acknowledged, ascending, no duplicates
};

}  // namespace kov::tui
