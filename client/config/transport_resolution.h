#pragma once
// Choosing the transport of a connection: KOV_SOCKET, the default or a named profile, the
// built-in `local`, or a discovered ssh host.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "client/config/environment.h"
#include "client/config/host_discovery.h"
#include "client/config/transport_config.h"

namespace kov::client {

struct ResolvedTransport {
  struct Unix {
    std::string profile_name;  // or "env:KOV_SOCKET"
    std::filesystem::path socket_path;
    bool operator==(const Unix&) const = default;
  };
  struct Ssh {
    std::string profile_name;
    SshProfile profile;
    bool operator==(const Ssh&) const = default;
  };
  std::variant<Unix, Ssh> value;

  const std::string& profile_name() const;
  bool operator==(const ResolvedTransport&) const = default;
};

// The transport when the user named none: `socket_override` (the raw value of KOV_SOCKET, none
// when unset) when present, else the default profile.
ResolvedTransport resolve_active_transport(const TransportConfig& settings,
                                           const std::optional<std::string>& socket_override,
                                           const Environment& env);

// The transport of a profile the user named.
ResolvedTransport resolve_named_transport(const TransportConfig& settings, std::string_view name,
                                          const Environment& env);

// Looks `name` up among the configured profiles, the built-in `local` and (with auto-detection
// on) the given hosts; none when no profile has that name.
std::optional<ResolvedTransport> lookup_transport_profile(const TransportConfig& settings,
                                                          std::string_view name,
                                                          const HostSet& discovered,
                                                          const Environment& env);

// Host discovery for listings: an empty set, and a warning in the log, when it fails.
HostSet discover_ssh_hosts_or_warn(const HostDiscoveryConfig& discovery, const Environment& env);

}  // namespace kov::client
