/*
 * Turns the parsed TOML of the `transport` section into plain structs. decode_transport_config
 * walks the top-level keys and hands nested values down to the discovery and profile decoders,
 * which share the small helpers for strings, lists and error messages. Each decoder starts from a
 * struct holding its defaults and overwrites only the keys it finds, so an absent optional key
 * keeps its default. The first mismatch throws and no partial result gets out. Only shape and type
 * are checked here; rules about the text itself belong to validate_transport_settings.
 */
#include "client/config/transport_config.h"

#include <fmt/format.h>

#include "common/error.h"
#include "common/toml_value_description.h"

namespace kov::client {
namespace {

// Never returns, so callers can use the pointer or value they tested on the next line without an
// else branch.
[[noreturn]] void invalid_type(const toml::node& value, std::string_view expected) {
  throw common::Error(
      fmt::format("invalid type: {}, expected {}", common::describe_toml_value(value), expected));
}

[[noreturn]] void missing_field(std::string_view field) {
  throw common::Error(fmt::format("missing field `{}`", field));
}

std::string decode_string(const toml::node& value, std::string_view expected = "a string") {
  if (!value.is_string()) invalid_type(value, expected);
  return value.as_string()->get();
}

std::vector<std::string> decode_string_list(const toml::node& value) {
  const toml::array* array = value.as_array();
  if (!array) invalid_type(value, "a sequence");
  std::vector<std::string> list;
  // One element that is not a string fails the whole list; an empty array gives an empty list.
  for (const toml::node& element : *array) list.push_back(decode_string(element));
  return list;
}

UnixProfile decode_unix_profile(const toml::table& table) {
  UnixProfile profile;
  for (const auto& [key, value] : table) {
    // decode_transport_profile has already read the tag. Without this skip it would be rejected
    // below as an unknown field.
    if (key.str() == "transport") continue;
    if (key.str() != "socket") {
      throw common::Error(fmt::format("unknown field `{}`, expected `socket`", key.str()));
    }
    profile.socket = std::filesystem::path(decode_string(value, "path string"));
  }
  return profile;
}

SshProfile decode_ssh_profile(const toml::table& table) {
  SshProfile profile;
  // Tracks presence apart from the value: `destination = ""` decodes here and is refused later by
  // validation as empty, while a table without the key fails below as a missing field.
  bool has_destination = false;
  for (const auto& [key, value] : table) {
    const std::string_view name = key.str();
    if (name == "transport") continue;
    if (name == "destination") {
      profile.destination = decode_string(value);
      has_destination = true;
    } else if (name == "gateway_command") {
      profile.gateway_command = decode_string(value);
    } else if (name == "start_command") {
      profile.start_command = decode_string(value);
    } else {
      throw common::Error(fmt::format(
          "unknown field `{}`, expected one of `destination`, `gateway_command`, `start_command`",
          name));
    }
  }
  if (!has_destination) missing_field("destination");
  return profile;
}

// A profile table is tagged by its `transport` key, which selects the kind and is not kept.
TransportProfile decode_transport_profile(const toml::node& value) {
  const toml::table* table = value.as_table();
  if (!table) invalid_type(value, "internally tagged enum TransportProfile");
  // The tag is settled before any other key is looked at, because it decides which keys are
  // allowed: `socket` is known to a unix profile and unknown to an ssh one.
  const toml::node* tag = table->get("transport");
  if (!tag) missing_field("transport");
  if (!tag->is_string()) invalid_type(*tag, "variant identifier");
  const std::string& kind = tag->as_string()->get();
  if (kind == "unix") return decode_unix_profile(*table);
  if (kind == "ssh") return decode_ssh_profile(*table);
  throw common::Error(fmt::format("unknown variant `{}`, expected `unix` or `ssh`", kind));
}

}  // namespace

TransportConfig default_transport_config() {
  return TransportConfig{};
}

HostDiscoveryConfig decode_host_discovery_config(const toml::node& value) {
  const toml::table* table = value.as_table();
  if (!table) invalid_type(value, "struct HostDiscoveryConfig");
  HostDiscoveryConfig config;
  for (const auto& [key, element] : *table) {
    const std::string_view name = key.str();
    if (name == "env_hosts") {
      config.env_hosts = decode_string_list(element);
    } else if (name == "env_endpoints") {
      config.env_endpoints = decode_string_list(element);
    } else if (name == "env_hostfiles") {
      config.env_hostfiles = decode_string_list(element);
    } else if (name == "env_bracket_ranges") {
      config.env_bracket_ranges = decode_string_list(element);
    } else {
      throw common::Error(fmt::format(
          "unknown field `{}`, expected one of `env_hosts`, `env_endpoints`, `env_hostfiles`, "
          "`env_bracket_ranges`",
          name));
    }
  }
  return config;
}

TransportConfig decode_transport_config(const toml::node& value) {
  const toml::table* table = value.as_table();
  if (!table) invalid_type(value, "struct TransportConfig");
  // Keys that the table leaves out keep these values, so an empty `transport` table decodes to the
  // defaults.
  TransportConfig config = default_transport_config();
  for (const auto& [key, element] : *table) {
    const std::string_view name = key.str();
    if (name == "default_profile") {
      config.default_profile = decode_string(element);
    } else if (name == "auto_detect_ssh") {
      // No conversion takes place: `auto_detect_ssh = 1` and `auto_detect_ssh = "true"` are both
      // type errors.
      if (!element.is_boolean()) invalid_type(element, "a boolean");
      config.auto_detect_ssh = element.as_boolean()->get();
    } else if (name == "discovery") {
      config.discovery = decode_host_discovery_config(element);
    } else if (name == "profiles") {
      const toml::table* profiles = element.as_table();
      if (!profiles) invalid_type(element, "a map");
      // A `profiles` table replaces the default map as a whole.
      config.profiles.clear();
      // A table holding only `gpu1` therefore leaves no `local` in the map;
      // lookup_transport_profile adds it back when a name is looked up. TOML keys are unique
      // within a table, so emplace does not meet a duplicate.
      for (const auto& [profile_name, profile] : *profiles) {
        config.profiles.emplace(std::string(profile_name.str()), decode_transport_profile(profile));
      }
    } else {
      throw common::Error(
          fmt::format("unknown field `{}`, expected one of `default_profile`, `auto_detect_ssh`, "
                      "`discovery`, `profiles`",
                      name));
    }
  }
  return config;
}

}  // namespace kov::client
