#include "client/config/client_config.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "client/config/path_display.h"
#include "common/error.h"
#include "common/os_error.h"
#include "common/toml_nesting_limit.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

constexpr const char* kSupportedSections = "extensions, transport";

common::Error read_error(const std::filesystem::path& path, common::Error cause) {
  return std::move(cause).context(fmt::format("read config {}", display_path(path)));
}

}  // namespace

std::filesystem::path client_config_path(const Environment& env) {
  if (auto base = env.get_non_empty("XDG_CONFIG_HOME")) {
    return std::filesystem::path(*base) / "kov-shell" / "client.toml";
  }
  if (auto home = env.get_non_empty("HOME")) {
    return std::filesystem::path(*home) / ".config" / "kov-shell" / "client.toml";
  }
  throw common::Error(
      "HOME is not set; set HOME or XDG_CONFIG_HOME to resolve kov-shell config paths");
}

std::optional<std::string> read_optional_config(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw read_error(path, common::os_error(errno));
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw read_error(path, common::os_error(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!common::is_valid_utf8(text)) {
    throw read_error(path, common::Error("file content is not valid UTF-8"));
  }
  return text;
}

toml::table parse_config_root(std::string_view text, const std::filesystem::path& path) {
  // The TOML reader recurses once per level of nesting: refuse documents deep enough to
  // exhaust the stack before handing them over.
  if (auto excess = common::find_excess_nesting(text)) {
    throw common::Error(fmt::format("{} (line {}, column {})", common::excess_nesting_description(),
                                    excess->line, excess->column))
        .context(fmt::format("parse config root sections {}", display_path(path)));
  }
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    throw common::Error(fmt::format("{} (line {}, column {})", e.description(),
                                    e.source().begin.line, e.source().begin.column))
        .context(fmt::format("parse config root sections {}", display_path(path)));
  }
  // The table keeps its keys in byte order, so the first unknown key reported is the least one.
  for (const auto& [key, value] : root) {
    if (key.str() != "transport" && key.str() != "extensions") {
      throw common::Error(fmt::format(
          "unknown top-level client config section `{}` in {}; supported top-level sections: {}",
          key.str(), display_path(path), kSupportedSections));
    }
  }
  return root;
}

void check_config_sections(std::string_view text, const std::filesystem::path& path) {
  parse_config_root(text, path);
}

}  // namespace kov::client
