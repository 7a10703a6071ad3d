/*
 * Checks the `transport` table in stages and hands out the settings a listing needs.
 * listing_transport_table comes first: it alone rejects unknown keys, and its result is what the
 * two readers take. The readers look at their own keys and keep the defaults for absent ones. Once
 * the profile entries are built, add_missing_default_profile makes sure the default profile
 * appears among them.
 */
#include "client/config/listing_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "client/config/path_display.h"
#include "client/config/transport_validation.h"
#include "common/error.h"

namespace kov::client {

const toml::table& listing_transport_table(const toml::table& root) {
  // Static, because a reference to it is returned and must outlive the call.
  static const toml::table kEmpty;
  const toml::node* value = root.get("transport");
  if (!value) return kEmpty;
  const toml::table* transport = value->as_table();
  if (!transport) throw common::Error("transport must be a table");
  for (const auto& [key, entry] : *transport) {
    const std::string_view name = key.str();
    if (name != "default_profile" && name != "auto_detect_ssh" && name != "discovery" &&
        name != "profiles") {
      throw common::Error(fmt::format("unknown field `{}` in {}", name, "transport"));
    }
  }
  return *transport;
}

HostDiscoveryConfig read_listing_discovery(const toml::table& transport) {
  const toml::node* value = transport.get("discovery");
  if (!value) return HostDiscoveryConfig{};
  if (!value->is_table()) throw common::Error("transport.discovery must be a table");
  return common::with_context("parse transport.discovery",
                              [&] { return decode_host_discovery_config(*value); });
}

ListingSettings read_listing_settings(const toml::table& transport,
                                      const std::filesystem::path& path) {
  // Everything thrown inside the lambda gets the file's path as context, so the messages below
  // need not name it.
  return common::with_context(fmt::format("parse transport settings {}", display_path(path)), [&] {
    ListingSettings settings;
    if (const toml::node* value = transport.get("auto_detect_ssh")) {
      if (!value->is_boolean()) {
        throw common::Error("transport.auto_detect_ssh must be a boolean");
      }
      settings.auto_detect_ssh = value->as_boolean()->get();
    }
    if (const toml::node* value = transport.get("default_profile")) {
      if (!value->is_string()) {
        throw common::Error("transport.default_profile must be a string");
      }
      // Validated before it is stored: a string that is present but unacceptable fails the read
      // and does not fall back to `local`.
      validate_default_profile(value->as_string()->get());
      settings.default_profile = value->as_string()->get();
    }
    if (const toml::node* value = transport.get("profiles")) {
      settings.profiles = value->as_table();
      if (!settings.profiles) throw common::Error("transport.profiles must be a table");
      // Only the names are checked here. A profile with broken contents passes and is shown as an
      // invalid entry later.
      for (const auto& [name, profile] : *settings.profiles) validate_profile_name(name.str());
    }
    return settings;
  });
}

void add_missing_default_profile(std::vector<ProfileEntry>& entries,
                                 const std::string& default_profile) {
  const bool listed = std::any_of(entries.begin(), entries.end(), [&](const ProfileEntry& entry) {
    return entry.name == default_profile;
  });
  // Discovered hosts must already be in `entries`, or a default that names one would be listed as
  // missing. This early return also leaves the order untouched; sorting happens only after an
  // addition.
  if (listed) return;
  entries.push_back(ProfileEntry{default_profile,
                                 "profile is referenced by default_profile but not defined",
                                 ProfileKind{ProfileKind::Missing}, ProfileSource::Missing});
  sort_profile_entries(entries);
}

}  // namespace kov::client
