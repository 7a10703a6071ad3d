/*
 * Locates client.toml, reads it whole and checks the names of its top-level sections. The three
 * steps are separate calls: the path goes into the read, and the text and path go into the section
 * check. A missing location or file is an empty result, while other failures are thrown as
 * common::Error with the path in their context.
 */
#include "front/client_config_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/error.h"
#include "common/os_error.h"
#include "common/toml_nesting_limit.h"
#include "common/utf8.h"
#include "front/toml_error.h"

namespace kov::front {
namespace {

// An empty variable counts as unset, so an empty XDG_CONFIG_HOME falls back to HOME.
std::optional<std::string> non_empty_variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// Closes the descriptor when the read is over, whichever way it ends.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() { ::close(fd); }
};

}  // namespace

std::optional<std::string> client_config_path() {
  if (auto base = non_empty_variable("XDG_CONFIG_HOME")) return *base + "/kov-shell/client.toml";
  if (auto home = non_empty_variable("HOME")) return *home + "/.config/kov-shell/client.toml";
  return std::nullopt;
}

std::optional<std::string> read_optional_config(const std::string& path) {
  const std::string context = fmt::format("read config {}", common::to_utf8_lossy(path));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a file that does not exist is optional; one that exists but may not be opened is an
    // error.
    if (errno == ENOENT) return std::nullopt;
    throw common::os_error_with_context(context, errno);
  }
  FileDescriptor file{fd};
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw common::os_error_with_context(context, errno);
    }
    if (n == 0) break;
    text.append(buffer, n);
  }
  // Checked on the joined text, because a character may straddle two reads of the buffer.
  if (!common::is_valid_utf8(text)) {
    throw common::Error("stream did not contain valid UTF-8").context(context);
  }
  return text;
}

toml::table check_config_sections(std::string_view text, const std::string& path) {
  const std::string shown_path = common::to_utf8_lossy(path);
  const std::string context = fmt::format("parse config root sections {}", shown_path);
  // Runs before the parser, so text nested beyond the limit never reaches toml::parse. The region
  // has equal begin and end because the excess is a single position.
  if (auto excess = common::find_excess_nesting(text)) {
    toml::source_region where;
    where.begin = where.end = {static_cast<toml::source_index>(excess->line),
                               static_cast<toml::source_index>(excess->column)};
    throw common::Error(located_toml_error(text, where, common::excess_nesting_description()))
        .context(context);
  }
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& error) {
    throw common::Error(toml_parse_error_text(error, text)).context(context);
  }
  // Only the names are checked: `transport = 5` passes here. The first unknown key ends the loop,
  // so one error names one section.
  for (const auto& [key, value] : root) {
    if (key.str() == "extensions" || key.str() == "transport") continue;
    throw common::Error(fmt::format(
        "unknown top-level client config section `{}` in {}; supported top-level sections: "
        "extensions, transport",
        key.str(), shown_path));
  }
  return root;
}

}  // namespace kov::front
