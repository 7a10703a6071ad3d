#pragma once
// The client configuration file `client.toml` as kov-client finds, reads and checks it (the
// rule shared with the front command is common/client_config_file.h; the texts here are
// kov-client's): `transport`, and `extensions`, which only the front command reads.

#include <toml++/toml.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/config/environment.h"

namespace kov::client {

// `client.toml` in `kov-shell` under XDG_CONFIG_HOME, else under `.config` in HOME (each only
// when set and not empty). Throws when neither is usable.
std::filesystem::path client_config_path(const Environment& env);

// The whole text of the file; none when it does not exist. Other failures, text that is not
// UTF-8, a file that is not a regular file (a FIFO is never waited on) and one above 16 MiB
// included, throw under "read config {path}" (common/bounded_file.h).
std::optional<std::string> read_optional_config(const std::filesystem::path& path);

// Parses `text` as TOML and checks that its root holds only known sections. `path` is used in
// messages only.
void check_config_sections(std::string_view text, const std::filesystem::path& path);

// check_config_sections, returning the parsed root for the caller to decode.
toml::table parse_config_root(std::string_view text, const std::filesystem::path& path);

// Parses `text` as TOML without looking at its sections, under "parse config {path}" (the same
// nesting guard first). For a writer that must keep whatever the file holds.
toml::table parse_config_document(std::string_view text, const std::filesystem::path& path);

}  // namespace kov::client
