#pragma once
// The `extensions` section of client.toml: which extension programs exist and whether `kov`
// may look for others on the search path.

#include <toml++/toml.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kov::front {

struct ExtensionCommand {
  std::string program;  // a path or a bare name, used as one word
  std::optional<std::string> description;
  bool operator==(const ExtensionCommand&) const = default;
};

struct ExtensionsConfig {
  bool path_lookup = false;
  std::map<std::string, ExtensionCommand> commands;  // byte order of the names
  bool operator==(const ExtensionsConfig&) const = default;
};

// Decodes the value of the root key `extensions` (null when absent: the defaults). Strict: the
// first fault, visiting keys in byte order, throws common::Error whose message shows the fault's
// place in `source_text`, the document the value was parsed from.
ExtensionsConfig read_extensions_config(const toml::node* extensions, std::string_view source_text);

}  // namespace kov::front
