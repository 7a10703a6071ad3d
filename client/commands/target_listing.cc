/*
 * Gathers the rows and settings for a profile listing from the configuration file and the
 * discovered SSH hosts. Without a file, built-in defaults are used throughout.
 */
#include "client/commands/target_listing.h"

#include "client/config/client_config.h"
#include "client/config/listing_settings.h"
#include "client/config/transport_resolution.h"

namespace kov::client {

TargetListing load_target_listing(const Environment& env) {
  TargetListing listing;
  listing.source_path = client_config_path(env);
  const std::optional<std::string> text = read_optional_config(listing.source_path);
  if (!text) {
    // The listing keeps its initial values here: auto_detect_ssh true and default profile `local`.
    HostSet hosts = discover_ssh_hosts_or_warn(HostDiscoveryConfig{}, env);
    listing.entries = inspect_transport_profiles(nullptr, hosts, env);
    return listing;
  }
  const toml::table root = parse_config_root(*text, listing.source_path);
  const toml::table& transport = listing_transport_table(root);
  const HostDiscoveryConfig discovery = read_listing_discovery(transport);
  // Discovery runs whatever auto_detect_ssh says; its hosts are only used when it is on.
  HostSet hosts = discover_ssh_hosts_or_warn(discovery, env);
  const ListingSettings settings = read_listing_settings(transport, listing.source_path);
  listing.auto_detect_ssh = settings.auto_detect_ssh;
  listing.default_profile = settings.default_profile;
  // With auto_detect_ssh off, an empty host set is passed, so the hosts found above add no rows.
  listing.entries = inspect_transport_profiles(settings.profiles,
                                               settings.auto_detect_ssh ? hosts : HostSet{}, env);
  // Runs last because it needs the finished rows to tell whether the default profile is among
  // them.
  add_missing_default_profile(listing.entries, listing.default_profile);
  return listing;
}

}  // namespace kov::client
