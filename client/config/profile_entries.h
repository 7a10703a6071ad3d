#pragma once
// Listing transport profiles without failing on broken ones: every configured profile, the
// built-in `local` and every discovered ssh host become one entry with a kind, a one-line detail
// and a source; a broken profile is an entry that is not usable, its detail saying why.

#include <toml++/toml.h>

#include <string>
#include <string_view>
#include <vector>

#include "client/config/environment.h"
#include "client/config/host_discovery.h"

namespace kov::client {

struct ProfileKind {
  enum Tag { Unix, Ssh, Invalid, Missing, Other };
  Tag tag = Invalid;
  // For Other: the profile's own `transport` text, which is its label.
  std::string other;

  // "unix", "ssh", "invalid", "missing", or the `transport` text of an Other.
  std::string_view label() const;
  bool operator==(const ProfileKind&) const = default;
};

enum class ProfileSource { Local, Configured, AutoDetected, Missing };

// "local", "configured", "auto_detected_ssh", "missing".
std::string_view profile_source_label(ProfileSource source);

struct ProfileEntry {
  std::string name;
  std::string detail;
  ProfileKind kind;
  ProfileSource source = ProfileSource::Configured;

  // Only unix and ssh entries can be connected to.
  bool usable() const { return kind.tag == ProfileKind::Unix || kind.tag == ProfileKind::Ssh; }
  bool operator==(const ProfileEntry&) const = default;
};

// The entries of the raw `profiles` table (null when there is none) and of the discovered
// hosts: `local` first, then the others in byte order of their names. Never fails.
std::vector<ProfileEntry> inspect_transport_profiles(const toml::table* profiles,
                                                     const HostSet& discovered,
                                                     const Environment& env);

// Stable sort by name, then by kind label (byte order).
void sort_profile_entries(std::vector<ProfileEntry>& entries);

}  // namespace kov::client
