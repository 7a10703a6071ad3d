#pragma once
// Setting `transport.default_profile` in the text of client.toml. The user's file is changed
// only where the value goes: comments, blank lines, quoting and key order around it stay byte
// for byte. Only when the value cannot be placed in the text (the `transport` table written
// inline, say) is the whole document written anew, which loses the comments.

#include <toml++/toml.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kov::client {

// The table under `key`, inserted empty when absent. Throws "{label} must be a table" when the
// value is something else.
toml::table& table_entry_or_insert(toml::table& table, std::string_view key,
                                   std::string_view label);

// The new text of client.toml (`text` none: the file does not exist) with `default_profile` of
// the `transport` table set to `name` and, when the `profiles` table is absent or empty, a
// profile `local` with `transport` = "unix". Throws "parse config {path}" over the TOML
// reader's message, "transport must be a table", "transport.profiles must be a table", or
// "serialize target settings document". The result always reads back as that document.
std::string client_config_with_default_profile(const std::optional<std::string>& text,
                                               std::string_view name,
                                               const std::filesystem::path& path);

}  // namespace kov::client
