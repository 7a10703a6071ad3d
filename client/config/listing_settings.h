#pragma once
// The `transport` table of client.toml as a listing of profiles reads it (`kov-client target
// list`, the Targets dialog of kov-tui): strict about the table's own keys, lenient about the
// profiles, which become entries even when broken (client/config/profile_entries.h).

#include <toml++/toml.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/config/profile_entries.h"
#include "client/config/transport_config.h"

namespace kov::client {

// The `transport` table of `root`; an empty table when there is none. Throws "transport must be
// a table" and "unknown field `{}` in transport" for a key other than default_profile,
// auto_detect_ssh, discovery and profiles.
const toml::table& listing_transport_table(const toml::table& root);

// The `discovery` table decoded strictly (the defaults when there is none). Throws
// "transport.discovery must be a table", or the decoder's message under "parse
// transport.discovery".
HostDiscoveryConfig read_listing_discovery(const toml::table& transport);

struct ListingSettings {
  bool auto_detect_ssh = true;
  std::string default_profile = "local";
  const toml::table* profiles = nullptr;  // into the table read; null when there is none
};

// auto_detect_ssh, default_profile and the names under profiles, checked; their problems are
// reported under "parse transport settings {path}" (`path` as display_path shows it).
ListingSettings read_listing_settings(const toml::table& transport,
                                      const std::filesystem::path& path);

// Adds an entry for a default profile that no entry carries ("profile is referenced by
// default_profile but not defined", source Missing) and sorts the entries again.
void add_missing_default_profile(std::vector<ProfileEntry>& entries,
                                 const std::string& default_profile);

}  // namespace kov::client
