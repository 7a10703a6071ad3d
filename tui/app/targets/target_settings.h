#pragma once
// The target settings the Targets dialog shows, read strictly from the text of client.toml:
// the default profile, ssh auto-detection and one row per profile (broken profiles become rows
// that are not usable; a default profile that no row carries is added without an origin).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/environment.h"
#include "client/config/profile_entries.h"

namespace kov::tui {

struct TargetSettings {
  std::filesystem::path source_path;
  std::string default_profile = "local";
  // A row added for an undefined default profile has the source Missing: it has no origin.
  std::vector<client::ProfileEntry> rows;
  bool auto_detect_ssh = true;
};

// Throws the first problem of the `transport` section (the messages are in
// client/config/listing_settings.h).
TargetSettings load_target_settings(const std::filesystem::path& path, std::string_view text,
                                    const client::Environment& env);

// The settings when client.toml does not exist: the built-in `local` and the discovered hosts.
TargetSettings default_target_settings(const std::filesystem::path& path,
                                       const client::Environment& env);

}  // namespace kov::tui
