#pragma once
// What `kov-client target list` shows: the configuration path, the effective settings around
// the profiles, and one row per profile, broken profiles included.

#include <filesystem>
#include <string>
#include <vector>

#include "client/config/environment.h"
#include "client/config/profile_entries.h"

namespace kov::client {

struct TargetListing {
  std::filesystem::path source_path;  // where client.toml is or would be
  bool auto_detect_ssh = true;
  std::string default_profile = "local";
  std::vector<ProfileEntry> entries;
};

// Reads client.toml tolerantly: only the keys around the profiles must be right; each profile
// becomes a row, and a default profile that no row carries is added as a `missing` row.
TargetListing load_target_listing(const Environment& env);

}  // namespace kov::client
