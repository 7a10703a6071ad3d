#pragma once
// SSH host discovery: host names from the `Host` lines of ~/.ssh/config and from the environment
// variables and host files that the `discovery` settings name.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/environment.h"
#include "client/config/transport_config.h"

namespace kov::client {

// Distinct host names ordered by their bytes.
using HostSet = std::set<std::string>;

// At most this many names come out of one discovery, whatever the files and variables hold;
// the rest are dropped with a warning in the log.
inline constexpr size_t kMaxDiscoveredNames = 4096;
// The widest zero-filled number of a bracket range (20 digits hold every 64-bit number); a range
// whose bounds are written wider gives no names.
inline constexpr size_t kMaxRangeNumberWidth = 20;

// Reads HOME, ~/.ssh/config, the environment and the host files it names. Throws when HOME is
// unusable, a file cannot be read, or a named host file does not exist.
HostSet discover_ssh_hosts(const HostDiscoveryConfig& config, const Environment& env);

// Takes the host out of an endpoint ("https://[fe80::1]:8443/x", "'gpu1'", "node:22") and adds
// it to `hosts` when it is discoverable.
void endpoint_host(std::string_view text, HostSet& hosts);

// Whether `text` may become a host name: plain name characters, not a pattern, not a loopback
// name, not only digits, and not beginning with `-` (ssh would read it as an option).
bool is_discoverable_host(std::string_view text);

// Expands a list such as "gpu[01-03,07],login" into its names (unchecked), at most `max_names`
// of them.
std::vector<std::string> expand_bracket_ranges(std::string_view value,
                                               size_t max_names = kMaxDiscoveredNames);

}  // namespace kov::client
