#pragma once
// How a TOML value is named in decoding messages ("invalid type: integer `5`, expected ...").

#include <toml++/toml.h>

#include <string>

namespace kov::client {

// "integer `5`", "boolean `true`", "string \"yes\"", "floating point `1.5`", "map", "sequence",
// "datetime `...`" and the like.
std::string describe_toml_value(const toml::node& value);

}  // namespace kov::client
