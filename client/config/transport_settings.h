#pragma once
// Loading the validated transport settings of the current user from client.toml.

#include <filesystem>
#include <string_view>

#include "client/config/environment.h"
#include "client/config/transport_config.h"

namespace kov::client {

// Decodes and validates the `transport` section of a client.toml text (the defaults when it
// has none). `path` is used in messages only.
TransportConfig parse_transport_config(std::string_view text, const std::filesystem::path& path);

// The settings from the user's client.toml, or the defaults when the file does not exist.
TransportConfig load_transport_settings(const Environment& env);

}  // namespace kov::client
