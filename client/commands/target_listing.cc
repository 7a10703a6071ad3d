#include "client/commands/target_listing.h"

#include <fmt/format.h>

#include <algorithm>

#include "client/config/client_config.h"
#include "client/config/path_display.h"
#include "client/config/transport_config.h"
#include "client/config/transport_resolution.h"
#include "client/config/transport_validation.h"
#include "common/error.h"

namespace kov::client {
namespace {

// The settings read from the `transport` table.
struct ListingSettings {
  bool auto_detect_ssh = true;
  std::string default_profile = "local";
  const toml::table* profiles = nullptr;
};

ListingSettings read_listing_settings(const toml::table& transport) {
  ListingSettings settings;
  if (const toml::node* value = transport.get("auto_detect_ssh")) {
    if (!value->is_boolean()) throw common::Error("transport.auto_detect_ssh must be a boolean");
    settings.auto_detect_ssh = value->as_boolean()->get();
  }
  if (const toml::node* value = transport.get("default_profile")) {
    if (!value->is_string()) throw common::Error("transport.default_profile must be a string");
    validate_default_profile(value->as_string()->get());
    settings.default_profile = value->as_string()->get();
  }
  if (const toml::node* value = transport.get("profiles")) {
    settings.profiles = value->as_table();
    if (!settings.profiles) throw common::Error("transport.profiles must be a table");
    for (const auto& [name, profile] : *settings.profiles) validate_profile_name(name.str());
  }
  return settings;
}

}  // namespace

TargetListing load_target_listing(const Environment& env) {
  TargetListing listing;
  listing.source_path = client_config_path(env);
  const std::optional<std::string> text = read_optional_config(listing.source_path);
  if (!text) {
    HostSet hosts = discover_ssh_hosts_or_warn(HostDiscoveryConfig{}, env);
    listing.entries = inspect_transport_profiles(nullptr, hosts, env);
    return listing;
  }
  const toml::table root = parse_config_root(*text, listing.source_path);
  static const toml::table kEmpty;
  const toml::table* transport = &kEmpty;
  if (const toml::node* value = root.get("transport")) {
    transport = value->as_table();
    if (!transport) throw common::Error("transport must be a table");
    for (const auto& [key, v] : *transport) {
      const std::string_view name = key.str();
      if (name != "default_profile" && name != "auto_detect_ssh" && name != "discovery" &&
          name != "profiles") {
        throw common::Error(fmt::format("unknown field `{}` in {}", name, "transport"));
      }
    }
  }
  HostDiscoveryConfig discovery;
  if (const toml::node* value = transport->get("discovery")) {
    if (!value->is_table()) throw common::Error("transport.discovery must be a table");
    discovery = common::with_context("parse transport.discovery",
                                     [&] { return decode_host_discovery_config(*value); });
  }
  // Discovery runs whatever auto_detect_ssh says; its hosts are only used when it is on.
  HostSet hosts = discover_ssh_hosts_or_warn(discovery, env);
  ListingSettings settings = common::with_context(
      fmt::format("parse transport settings {}", display_path(listing.source_path)),
      [&] { return read_listing_settings(*transport); });
  listing.auto_detect_ssh = settings.auto_detect_ssh;
  listing.default_profile = settings.default_profile;
  listing.entries = inspect_transport_profiles(settings.profiles,
                                               settings.auto_detect_ssh ? hosts : HostSet{}, env);
  bool has_default =
      std::any_of(listing.entries.begin(), listing.entries.end(),
                  [&](const ProfileEntry& entry) { return entry.name == listing.default_profile; });
  if (!has_default) {
    listing.entries.push_back(ProfileEntry{
        listing.default_profile, "profile is referenced by default_profile but not defined",
        ProfileKind{ProfileKind::Missing}, ProfileSource::Missing});
    sort_profile_entries(listing.entries);
  }
  return listing;
}

}  // namespace kov::client
