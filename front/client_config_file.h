#pragma once
// The client configuration file client.toml as `kov` finds and reads it.

#include <toml++/toml.h>

#include <optional>
#include <string>
#include <string_view>

namespace kov::front {

// `kov-shell/client.toml` under XDG_CONFIG_HOME when set and not empty, else under `.config` in
// HOME when set and not empty; none when neither is usable (`kov` then goes on without one).
std::optional<std::string> client_config_path();

// The whole file as UTF-8 text; none when it does not exist. Throws common::Error
// "read config {}" over the system's error or "stream did not contain valid UTF-8".
std::optional<std::string> read_optional_config(const std::string& path);

// Parses `text` and checks that its root holds no section other than `extensions` and
// `transport` (keys visited in byte order); returns the parsed root. Throws common::Error
// "parse config root sections {}" over the TOML reader's error, or the unknown section error.
toml::table check_config_sections(std::string_view text, const std::string& path);

}  // namespace kov::front
