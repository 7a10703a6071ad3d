/*
 * Turns configured profiles and discovered hosts into entries for display, without throwing for a
 * malformed profile: its problem becomes the detail text of an entry of kind Invalid. Each profile
 * is checked from the outside in: that it is a table, its transport, its keys, then the values of
 * its fields, and the first problem found is the one reported. The `local` profile has its own
 * path, since it exists even when not configured and may use no transport but unix. Configured
 * profiles take precedence over discovered hosts of the same name.
 */
#include "client/config/profile_entries.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>

#include "client/config/default_socket_path.h"
#include "client/config/path_display.h"
#include "client/config/transport_config.h"
#include "common/white_space.h"

namespace kov::client {
namespace {

// The source is Configured even for a broken `local`, since an invalid entry can only come from
// something written in the settings.
ProfileEntry invalid(std::string_view name, std::string detail) {
  return ProfileEntry{std::string(name), std::move(detail), ProfileKind{ProfileKind::Invalid},
                      ProfileSource::Configured};
}

std::string default_socket_detail(const Environment& env) {
  return fmt::format("socket: {}", display_path(default_socket_path(env)));
}

// The first key, in byte order, that is not among `allowed`.
std::optional<std::string_view> first_unknown_key(const toml::table& table,
                                                  std::initializer_list<std::string_view> allowed) {
  // The result is a view of the key held by the table, so it is valid no longer than the table;
  // callers format it into a message at once.
  for (const auto& [key, value] : table) {
    if (std::find(allowed.begin(), allowed.end(), key.str()) == allowed.end()) return key.str();
  }
  return std::nullopt;
}

// The caller has already checked the transport and the keys. `source` is passed in because `local`
// and other unix profiles share these checks but are labelled differently; it applies to valid
// entries alone.
ProfileEntry check_unix(std::string_view name, const toml::table& table, ProfileSource source,
                        const Environment& env) {
  const toml::node* socket = table.get("socket");
  if (!socket) {
    return ProfileEntry{std::string(name), default_socket_detail(env),
                        ProfileKind{ProfileKind::Unix}, source};
  }
  if (!socket->is_string()) return invalid(name, "unix profile socket must be a string");
  const std::string& path = socket->as_string()->get();
  std::string_view trimmed = common::trim_white_space(path);
  if (trimmed.empty()) return invalid(name, "unix profile socket is empty");
  // Padding is reported, not trimmed away: `" /run/a"` is 7 bytes against 6 after trimming, so the
  // profile is invalid.
  if (trimmed.size() != path.size()) {
    return invalid(name, "unix profile socket must not have leading or trailing whitespace");
  }
  return ProfileEntry{std::string(name), fmt::format("socket: {}", path),
                      ProfileKind{ProfileKind::Unix}, source};
}

// The problem of an ssh field, if it has one.
std::optional<std::string> ssh_field_problem(std::string_view field, const toml::node& value) {
  // No problem means that the value is a string, not empty and without padding. check_ssh relies
  // on this when it dereferences `as_string()` without a test of its own.
  if (!value.is_string()) return fmt::format("ssh profile {} must be a string", field);
  const std::string& text = value.as_string()->get();
  std::string_view trimmed = common::trim_white_space(text);
  if (trimmed.empty()) return fmt::format("ssh profile {} is empty", field);
  if (trimmed.size() != text.size()) {
    return fmt::format("ssh profile {} must not have leading or trailing whitespace", field);
  }
  return std::nullopt;
}

ProfileEntry check_ssh(std::string_view name, const toml::table& table) {
  const toml::node* destination = table.get("destination");
  if (!destination) return invalid(name, "ssh profile is missing destination");
  if (auto problem = ssh_field_problem("destination", *destination)) {
    return invalid(name, *problem);
  }
  // ssh would read such a destination as an option. Leading blanks were refused above, so looking
  // at the first byte is enough.
  if (destination->as_string()->get().starts_with('-')) {
    return invalid(name, "ssh profile destination must not begin with `-`");
  }
  // Without a `gateway_command` the detail shows the default command, in the same form that
  // discovered hosts get.
  std::string gateway = kDefaultGatewayCommand;
  if (const toml::node* value = table.get("gateway_command")) {
    if (auto problem = ssh_field_problem("gateway_command", *value)) {
      return invalid(name, *problem);
    }
    gateway = value->as_string()->get();
  }
  // A faulty `start_command` makes the profile invalid, but a good one does not appear in the
  // detail.
  if (const toml::node* value = table.get("start_command")) {
    if (auto problem = ssh_field_problem("start_command", *value)) return invalid(name, *problem);
  }
  return ProfileEntry{std::string(name),
                      fmt::format("{} | {}", destination->as_string()->get(), gateway),
                      ProfileKind{ProfileKind::Ssh}, ProfileSource::Configured};
}

ProfileEntry inspect_local(const toml::node* value, const Environment& env) {
  // With nothing configured, `local` is still listed, with the default socket path worked out from
  // the environment.
  if (!value) {
    return ProfileEntry{"local", default_socket_detail(env), ProfileKind{ProfileKind::Unix},
                        ProfileSource::Local};
  }
  const toml::table* table = value->as_table();
  if (!table) return invalid("local", "profile value must be a TOML table");
  const toml::node* transport = table->get("transport");
  if (!transport) return invalid("local", "local profile is missing transport");
  if (!transport->is_string()) return invalid("local", "local profile transport must be a string");
  // Tested before the unknown keys, so a `local` with `transport = "ssh"` and a `destination` is
  // told that the name is reserved, not that `destination` is unknown.
  if (transport->as_string()->get() != "unix") {
    return invalid("local", "local profile is reserved for unix transport");
  }
  if (auto key = first_unknown_key(*table, {"transport", "socket"})) {
    return invalid("local", fmt::format("unknown field `{}`", *key));
  }
  return check_unix("local", *table, ProfileSource::Local, env);
}

ProfileEntry inspect_configured(std::string_view name, const toml::node& value,
                                const Environment& env) {
  const toml::table* table = value.as_table();
  if (!table) return invalid(name, "profile value must be a TOML table");
  const toml::node* transport = table->get("transport");
  if (!transport) return invalid(name, "profile is missing transport");
  if (!transport->is_string()) return invalid(name, "profile transport must be a string");
  const std::string& kind = transport->as_string()->get();
  if (kind == "ssh") {
    // Which keys are allowed depends on the kind: `socket` is unknown to an ssh profile, and
    // `destination` to a unix one.
    if (auto key = first_unknown_key(
            *table, {"transport", "destination", "gateway_command", "start_command"})) {
      return invalid(name, fmt::format("unknown field `{}`", *key));
    }
    return check_ssh(name, *table);
  }
  if (kind == "unix") {
    if (auto key = first_unknown_key(*table, {"transport", "socket"})) {
      return invalid(name, fmt::format("unknown field `{}`", *key));
    }
    return check_unix(name, *table, ProfileSource::Configured, env);
  }
  // A kind not known here is no error: its other keys go unchecked, and the text of the kind is
  // kept so that the listing can show it.
  return ProfileEntry{std::string(name), "unrecognized transport kind",
                      ProfileKind{ProfileKind::Other, kind}, ProfileSource::Configured};
}

}  // namespace

std::string_view ProfileKind::label() const {
  switch (tag) {
    case Unix:
      return "unix";
    case Ssh:
      return "ssh";
    case Invalid:
      return "invalid";
    case Missing:
      return "missing";
    case Other:
      break;
  }
  // Reached for Other: the label is the transport text as the user wrote it, so `quic` is listed
  // as `quic`.
  return other;
}

std::string_view profile_source_label(ProfileSource source) {
  switch (source) {
    case ProfileSource::Local:
      return "local";
    case ProfileSource::Configured:
      return "configured";
    case ProfileSource::AutoDetected:
      return "auto_detected_ssh";
    case ProfileSource::Missing:
      break;
  }
  return "missing";
}

std::vector<ProfileEntry> inspect_transport_profiles(const toml::table* profiles,
                                                     const HostSet& discovered,
                                                     const Environment& env) {
  std::vector<ProfileEntry> entries;
  // `local` goes in first and is skipped in both loops below, so it appears exactly once, whatever
  // the settings or discovery hold.
  entries.push_back(inspect_local(profiles ? profiles->get("local") : nullptr, env));
  std::map<std::string, ProfileEntry> others;
  if (profiles) {
    for (const auto& [key, value] : *profiles) {
      if (key.str() == "local") continue;
      others.emplace(std::string(key.str()), inspect_configured(key.str(), value, env));
    }
  }
  for (const std::string& host : discovered) {
    // With `b` configured and `a`, `b` and `local` discovered, the result is `local`, `a` as
    // auto-detected and `b` as configured. Configured profiles must be in the map before this
    // loop, or the discovered entry would win.
    if (host == "local" || others.contains(host)) continue;
    others.emplace(host, ProfileEntry{host, fmt::format("{} | {}", host, kDefaultGatewayCommand),
                                      ProfileKind{ProfileKind::Ssh}, ProfileSource::AutoDetected});
  }
  // The map yields its entries by name, so everything after `local` is in byte order. Moving out
  // of it is fine because it is dropped on return.
  for (auto& [name, entry] : others) entries.push_back(std::move(entry));
  return entries;
}

void sort_profile_entries(std::vector<ProfileEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ProfileEntry& a, const ProfileEntry& b) {
                     // Names compare by bytes, so `Z` comes before `a`, and `local` loses its
                     // place at the front. The kind's label decides between equal names, and
                     // entries equal in both keep their order because the sort is stable.
                     if (a.name != b.name) return a.name < b.name;
                     return a.kind.label() < b.kind.label();
                   });
}

}  // namespace kov::client
