/*
 * Finds, reads and parses the client configuration in separate steps. client_config_path picks a
 * location from two directory values, read_client_config loads the text, and parse_client_config
 * turns text into a table and checks its root keys, leaving the parsing itself to
 * parse_client_config_toml. Having no location or no file is not a failure: those steps return
 * nullopt. Failures leave as Error, and nothing is kept between calls.
 */
#include "common/client_config_file.h"

#include <fmt/format.h>

#include "common/bounded_file.h"
#include "common/error.h"
#include "common/toml_nesting_limit.h"
#include "common/utf8.h"

namespace kov::common {
namespace {

// Makes a value that is set but empty count as unset. Without this an empty `xdg_config_home`
// would win over `home` and give the relative path `kov-shell/client.toml`.
std::optional<std::string> non_empty(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::filesystem::path> client_config_path(
    const std::optional<std::string>& xdg_config_home, const std::optional<std::string>& home) {
  if (auto base = non_empty(xdg_config_home)) {
    return std::filesystem::path(*base) / "kov-shell" / "client.toml";
  }
  if (auto base = non_empty(home)) {
    return std::filesystem::path(*base) / ".config" / "kov-shell" / "client.toml";
  }
  return std::nullopt;
}

std::optional<std::string> read_client_config(const std::filesystem::path& path,
                                              const ClientConfigTexts& texts) {
  const std::string context = fmt::format("read config {}", to_utf8_lossy(path.native()));
  std::optional<std::string> text =
      with_context(context, [&] { return read_bounded_file(path.string()); });
  // Tests presence, not content: the nullopt of a missing file skips the check and goes back to
  // the caller as it is.
  if (text && !is_valid_utf8(*text)) throw Error(std::string(texts.not_utf8)).context(context);
  return text;
}

toml::table parse_client_config_toml(std::string_view text, const std::string& context,
                                     const ClientConfigTexts& texts) {
  // The TOML reader recurses once per level of nesting: refuse documents deep enough to exhaust
  // the stack before handing them over.
  if (auto excess = find_excess_nesting(text)) {
    // Begin and end are the same point, so `toml_error` gets the type of region it also gets from
    // the parser.
    toml::source_region where;
    where.begin = where.end = {static_cast<toml::source_index>(excess->line),
                               static_cast<toml::source_index>(excess->column)};
    throw Error(texts.toml_error(text, where, excess_nesting_description())).context(context);
  }
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    throw Error(texts.toml_error(text, error.source(), error.description())).context(context);
  }
}

toml::table parse_client_config(std::string_view text, const std::filesystem::path& path,
                                const ClientConfigTexts& texts) {
  const std::string shown_path = to_utf8_lossy(path.native());
  toml::table root = parse_client_config_toml(
      text, fmt::format("parse config root sections {}", shown_path), texts);
  // The first unknown key throws, so one section is named even when several are wrong. Only key
  // names are checked: `transport = 1` passes here.
  for (const auto& [key, value] : root) {
    if (key.str() == "extensions" || key.str() == "transport") continue;
    throw Error(fmt::format(
        "unknown top-level client config section `{}` in {}; supported top-level sections: "
        "extensions, transport",
        key.str(), shown_path));
  }
  return root;
}

}  // namespace kov::common
