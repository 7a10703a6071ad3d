#pragma once
// The client configuration file `client.toml`, as every program that reads it finds, reads and
// checks it. Each program words some failures its own way (ClientConfigTexts).

#include <toml++/toml.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kov::common {

struct ClientConfigTexts {
  // The cause under "read config {path}" when the file is not UTF-8.
  std::string_view not_utf8;
  // The message of a TOML syntax error, or of nesting deeper than the TOML reader takes, found
  // at `where` in `text` (`where.begin.line` 0: the reader gave no place).
  std::string (*toml_error)(std::string_view text, const toml::source_region& where,
                            std::string_view description);
};

// `kov-shell/client.toml` under `xdg_config_home`, else under `.config` in `home`, each only when
// set and not empty; none when neither is usable.
std::optional<std::filesystem::path> client_config_path(
    const std::optional<std::string>& xdg_config_home, const std::optional<std::string>& home);

// The whole file as UTF-8 text; none when it does not exist. Other failures throw common::Error
// "read config {path}" over the system's error, the refusal of a file that is not a regular file
// (a FIFO is never waited on) or is above 16 MiB (common/bounded_file.h), or `texts.not_utf8`.
std::optional<std::string> read_client_config(const std::filesystem::path& path,
                                              const ClientConfigTexts& texts);

// Parses `text` as TOML, the nesting guard first, without looking at its sections; a failure
// throws common::Error `context` over `texts.toml_error`.
toml::table parse_client_config_toml(std::string_view text, const std::string& context,
                                     const ClientConfigTexts& texts);

// Parses `text` and checks that its root holds no section other than `extensions` and
// `transport` (keys visited in byte order); returns the parsed root. Throws common::Error
// "parse config root sections {path}" over `texts.toml_error`, or "unknown top-level client
// config section `{}` in {path}; supported top-level sections: extensions, transport". `path` is
// used in messages only.
toml::table parse_client_config(std::string_view text, const std::filesystem::path& path,
                                const ClientConfigTexts& texts);

}  // namespace kov::common
