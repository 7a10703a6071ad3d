/*
 * Turns the text of the client configuration into the target rows to show. The transport section
 * is checked from the outside in: its type, its field names, discovery, then the profile keys. The
 * first problem throws, so no partial settings are returned. Only then are ssh hosts discovered
 * and merged with the configured profiles into rows, and the default profile is given a row if it
 * has none.
 */
#include "tui/app/target_settings.h"

#include <fmt/format.h>

#include <algorithm>

#include "client/config/client_config.h"
#include "client/config/path_display.h"
#include "client/config/transport_config.h"
#include "client/config/transport_resolution.h"
#include "client/config/transport_validation.h"
#include "common/error.h"

namespace kov::tui {
namespace {

using client::ProfileEntry;

// auto_detect_ssh, default_profile and the names under profiles; their problems are reported
// under "parse transport settings {path}".
struct ProfileKeys {
  bool auto_detect_ssh = true;
  std::string default_profile = "local";
  // Points into the parsed document and does not own it, so the root table must outlive these
  // keys. Null means no profiles were configured.
  const toml::table* profiles = nullptr;
};

ProfileKeys read_profile_keys(const toml::table& transport) {
  ProfileKeys keys;
  if (const toml::node* value = transport.get("auto_detect_ssh")) {
    // A value of the wrong type is an error; only an absent key leaves the default in place.
    if (!value->is_boolean()) throw common::Error("transport.auto_detect_ssh must be a boolean");
    keys.auto_detect_ssh = value->as_boolean()->get();
  }
  if (const toml::node* value = transport.get("default_profile")) {
    if (!value->is_string()) throw common::Error("transport.default_profile must be a string");
    client::validate_default_profile(value->as_string()->get());
    keys.default_profile = value->as_string()->get();
  }
  if (const toml::node* value = transport.get("profiles")) {
    keys.profiles = value->as_table();
    // as_table() gives null for any other type, which tells a malformed key apart from an absent
    // one.
    if (!keys.profiles) throw common::Error("transport.profiles must be a table");
    // Only the names are checked here. The profiles' contents are left to the inspection that
    // builds the rows.
    for (const auto& [name, profile] : *keys.profiles) client::validate_profile_name(name.str());
  }
  return keys;
}

}  // namespace

TargetSettings load_target_settings(const std::filesystem::path& path, std::string_view text,
                                    const client::Environment& env) {
  const toml::table root = client::parse_config_root(text, path);
  // Stands in for an absent transport section, so the reads below find no keys and keep their
  // defaults. It is static, so the pointer to it stays valid.
  static const toml::table kEmpty;
  const toml::table* transport = &kEmpty;
  if (const toml::node* value = root.get("transport")) {
    transport = value->as_table();
    if (!transport) throw common::Error("transport must be a table");
    // A misspelt key such as "default_profil" is reported instead of being silently ignored.
    for (const auto& [key, entry] : *transport) {
      const std::string_view name = key.str();
      if (name != "auto_detect_ssh" && name != "default_profile" && name != "discovery" &&
          name != "profiles") {
        throw common::Error(fmt::format("unknown field `{}` in {}", name, "transport"));
      }
    }
  }
  client::HostDiscoveryConfig discovery;
  // Decoded even when auto_detect_ssh is false, so a malformed discovery table fails the load in
  // either case, and it does so before any problem in the profile keys.
  if (const toml::node* value = transport->get("discovery")) {
    const std::string label = fmt::format("{}.{}", "transport", "discovery");
    if (!value->is_table()) throw common::Error(fmt::format("{} must be a table", label));
    discovery = common::with_context(fmt::format("parse {}", label),
                                     [&] { return client::decode_host_discovery_config(*value); });
  }
  const ProfileKeys keys =
      common::with_context(fmt::format("parse transport settings {}", client::display_path(path)),
                           [&] { return read_profile_keys(*transport); });

  TargetSettings settings;
  settings.source_path = path;
  settings.default_profile = keys.default_profile;
  settings.auto_detect_ssh = keys.auto_detect_ssh;
  client::HostSet hosts;
  // With detection off the host set stays empty and only the configuration contributes hosts.
  if (keys.auto_detect_ssh) hosts = client::discover_ssh_hosts_or_warn(discovery, env);
  settings.rows = client::inspect_transport_profiles(keys.profiles, hosts, env);
  const bool listed =
      std::any_of(settings.rows.begin(), settings.rows.end(),
                  [&](const ProfileEntry& row) { return row.name == settings.default_profile; });
  // With default_profile = "prod" and no row of that name, a row "prod" with the source Missing is
  // added. Sorting again puts it in its place among the others instead of last.
  if (!listed) {
    settings.rows.push_back(ProfileEntry{
        settings.default_profile, "profile is referenced by default_profile but not defined",
        client::ProfileKind{client::ProfileKind::Missing}, client::ProfileSource::Missing});
    client::sort_profile_entries(settings.rows);
  }
  return settings;
}

TargetSettings default_target_settings(const std::filesystem::path& path,
                                       const client::Environment& env) {
  TargetSettings settings;
  settings.source_path = path;
  // The null table means no configured profiles. Detection and the default profile keep the
  // defaults of TargetSettings.
  settings.rows = client::inspect_transport_profiles(
      nullptr, client::discover_ssh_hosts_or_warn(client::HostDiscoveryConfig{}, env), env);
  return settings;
}

}  // namespace kov::tui
