/*
 * Takes client.toml from its path to checked settings: locate, read, parse, decode the `transport`
 * value, validate. A missing file ends the path early with the defaults.
 */
#include "client/config/transport_settings.h"

#include <fmt/format.h>

#include "client/config/client_config.h"
#include "client/config/path_display.h"
#include "client/config/transport_validation.h"
#include "common/error.h"

namespace kov::client {

TransportConfig parse_transport_config(std::string_view text, const std::filesystem::path& path) {
  const toml::table root = parse_config_root(text, path);
  TransportConfig config = default_transport_config();
  // Other top-level keys of the file are not looked at here.
  if (const toml::node* transport = root.get("transport")) {
    config = common::with_context(fmt::format("parse config {}", display_path(path)),
                                  [&] { return decode_transport_config(*transport); });
  }
  // Outside the context above, so a broken rule is reported by its setting label without the
  // "parse config" prefix.
  validate_transport_settings(config);
  return config;
}

TransportConfig load_transport_settings(const Environment& env) {
  const std::filesystem::path path = client_config_path(env);
  const std::optional<std::string> text = read_optional_config(path);
  if (!text) return default_transport_config();
  return parse_transport_config(*text, path);
}

}  // namespace kov::client
