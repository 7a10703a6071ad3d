#pragma once
// How a TOML value found in the wrong place is named in "invalid type: {}, expected {}".

#include <toml++/toml.h>

#include <string>

namespace kov::common {

// boolean `true`, integer `5`, floating point `1.5`, string "text", sequence, map, and
// date-time `1979-05-27T07:32:00Z` (also date `...` and time `...`).
std::string describe_toml_value(const toml::node& value);

}  // namespace kov::common
