/*
 * Binds the shared configuration file rules to this client's environment and error wording; the
 * functions pass their work on to the common code together with kTexts.
 */
#include "client/config/client_config.h"

#include <fmt/format.h>

#include "common/client_config_file.h"
#include "common/error.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

std::string toml_error_text(std::string_view, const toml::source_region& where,
                            std::string_view description) {
  return fmt::format("{} (line {}, column {})", description, where.begin.line, where.begin.column);
}

// How kov-client words the failures of client.toml.
constexpr common::ClientConfigTexts kTexts{"file content is not valid UTF-8", toml_error_text};

}  // namespace

std::filesystem::path client_config_path(const Environment& env) {
  if (auto path = common::client_config_path(env.get("XDG_CONFIG_HOME"), env.get("HOME"))) {
    return *path;
  }
  throw common::Error(
      "HOME is not set; set HOME or XDG_CONFIG_HOME to resolve kov-shell config paths");
}

std::optional<std::string> read_optional_config(const std::filesystem::path& path) {
  return common::read_client_config(path, kTexts);
}

toml::table parse_config_root(std::string_view text, const std::filesystem::path& path) {
  return common::parse_client_config(text, path, kTexts);
}

toml::table parse_config_document(std::string_view text, const std::filesystem::path& path) {
  // A path may hold bytes that are not UTF-8, so it is converted lossily, which is enough for a
  // message.
  return common::parse_client_config_toml(
      text, fmt::format("parse config {}", common::to_utf8_lossy(path.native())), kTexts);
}

void check_config_sections(std::string_view text, const std::filesystem::path& path) {
  // The parsed table is dropped: the check consists of whether this call throws.
  parse_config_root(text, path);
}

}  // namespace kov::client
