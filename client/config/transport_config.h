#pragma once
// The `transport` section of client.toml as values: the default profile, ssh auto-detection,
// host discovery sources and the named profiles; their defaults and strict decoding from TOML.

#include <toml++/toml.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kov::client {

inline constexpr const char* kDefaultGatewayCommand = "kovd gateway --stdio";
inline constexpr const char* kDefaultStartCommand = "kovd start";

// A daemon reached through a local Unix socket; no socket means the default socket path.
struct UnixProfile {
  std::optional<std::filesystem::path> socket;
  bool operator==(const UnixProfile&) const = default;
};

// A daemon reached by running `ssh <destination> <gateway_command>`.
struct SshProfile {
  std::string destination;
  std::string gateway_command = kDefaultGatewayCommand;
  std::string start_command = kDefaultStartCommand;
  bool operator==(const SshProfile&) const = default;
};

using TransportProfile = std::variant<UnixProfile, SshProfile>;

// Names of environment variables that host discovery reads, by how it reads them.
struct HostDiscoveryConfig {
  std::vector<std::string> env_hosts;
  std::vector<std::string> env_endpoints;
  std::vector<std::string> env_hostfiles;
  std::vector<std::string> env_bracket_ranges;
  bool operator==(const HostDiscoveryConfig&) const = default;
};

struct TransportConfig {
  std::string default_profile = "local";
  bool auto_detect_ssh = true;
  HostDiscoveryConfig discovery;
  // Ordered by the names' bytes.
  std::map<std::string, TransportProfile> profiles{{"local", UnixProfile{}}};
  bool operator==(const TransportConfig&) const = default;
};

TransportConfig default_transport_config();

// Decodes the `transport` value strictly: unknown keys, wrong types, a missing required key or
// an unknown profile kind throw with the decoder's message.
TransportConfig decode_transport_config(const toml::node& value);

// Decodes a `discovery` table by the same rules.
HostDiscoveryConfig decode_host_discovery_config(const toml::node& value);

}  // namespace kov::client
