#pragma once
// How an error found in a TOML document reads: the place in the file, or the path of keys.

#include <toml++/toml.h>

#include <string>
#include <string_view>
#include <vector>

namespace kov::front {

// "TOML parse error at line {}, column {}", the line of `source_text` with a gutter and carets
// under the region (at least one, never past the end of the line), then `message`. Every line
// ends with a line feed.
std::string located_toml_error(std::string_view source_text, const toml::source_region& region,
                               std::string_view message);

// `message` and a line feed, then "in `{}`" with the keys joined by dots when there are keys.
std::string unlocated_toml_error(std::string_view message, const std::vector<std::string>& keys);

// A syntax error of the TOML reader, shown at its place in `source_text`.
std::string toml_parse_error_text(const toml::parse_error& error, std::string_view source_text);

// An error of the TOML reader with its description, shown at its place in `source_text` (no
// place when `region` starts on line 0).
std::string toml_error_text(std::string_view source_text, const toml::source_region& region,
                            std::string_view description);

}  // namespace kov::front
