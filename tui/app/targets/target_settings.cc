/*
 * Builds the dialog's settings from the configuration text, or from defaults when there is none.
 * The shared listing readers check the transport section first, and a failure there leaves before
 * any host is discovered.
 */
#include "tui/app/targets/target_settings.h"

#include "client/config/client_config.h"
#include "client/config/listing_settings.h"
#include "client/config/transport_resolution.h"

namespace kov::tui {

TargetSettings load_target_settings(const std::filesystem::path& path, std::string_view text,
                                    const client::Environment& env) {
  const toml::table root = client::parse_config_root(text, path);
  // Held by reference, so the root table stays a named local until the rows have been built from
  // it.
  const toml::table& transport = client::listing_transport_table(root);
  // Read even if detection turns out to be off, so its problems are reported regardless.
  const client::HostDiscoveryConfig discovery = client::read_listing_discovery(transport);
  const client::ListingSettings keys = client::read_listing_settings(transport, path);

  TargetSettings settings;
  settings.source_path = path;
  settings.default_profile = keys.default_profile;
  settings.auto_detect_ssh = keys.auto_detect_ssh;
  client::HostSet hosts;
  if (keys.auto_detect_ssh) hosts = client::discover_ssh_hosts_or_warn(discovery, env);
  settings.rows = client::inspect_transport_profiles(keys.profiles, hosts, env);
  // Runs last, because only the finished rows show whether the default profile is among them.
  client::add_missing_default_profile(settings.rows, settings.default_profile);
  return settings;
}

TargetSettings default_target_settings(const std::filesystem::path& path,
                                       const client::Environment& env) {
  TargetSettings settings;
  settings.source_path = path;
  settings.rows = client::inspect_transport_profiles(
      nullptr, client::discover_ssh_hosts_or_warn(client::HostDiscoveryConfig{}, env), env);
  return settings;
}

}  // namespace kov::tui
