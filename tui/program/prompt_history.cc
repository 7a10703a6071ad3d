#include "tui/program/prompt_history.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>

#include "common/atomic_file.h"
#include "common/bounded_file.h"
#include "common/error.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "tui/program/private_directory.h"

namespace kov::tui {
namespace {

using common::Error;
namespace fs = std::filesystem;

// Runs a system call again while a signal interrupts it.
template <class F>
int retry_on_interrupt(F&& call) {
  int result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Narrows a regular file to 0600. Anything else in its place (a FIFO, a link to a device) is
// left as it is, for the read to refuse: its mode is not ours to change.
void secure_file(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return;
  } else if (errno == ENOENT) {
    return;
  }
  if (retry_on_interrupt([&] { return ::chmod(file.c_str(), 0600); }) == 0) return;
  if (errno == ENOENT) return;
  throw common::os_error_with_context(fmt::format("secure history file {}", file.string()), errno);
}

// The file's text, whatever its size (a history that held a big paste is big, and what is not
// read would be lost at the next save); none when it does not exist. Anything but a regular file
// is refused without waiting or reading on (a FIFO, a link to a device).
std::optional<std::string> read_history_text(const fs::path& file) {
  std::optional<std::string> text =
      common::read_bounded_file(file.string(), std::numeric_limits<std::size_t>::max());
  if (text && !common::is_valid_utf8(*text)) throw Error("the file is not valid UTF-8");
  return text;
}

}  // namespace

fs::path history_path(const client::Environment& env) {
  fs::path dir;
  if (std::optional<std::string> data_home = env.get_non_empty("XDG_DATA_HOME")) {
    dir = fs::path(*data_home) / "kov-shell";
  } else if (std::optional<std::string> home = env.get_non_empty("HOME")) {
    dir = fs::path(*home) / ".local/share" / "kov-shell";
  } else {
    throw Error(std::string(kNoHistoryPathMessage));
  }
  return dir / "input-history.json";
}

void ensure_history_dir(const fs::path& file) {
  const fs::path dir = file.parent_path();
  if (!dir.empty()) ensure_private_directory(dir, "history");
  secure_file(file);
}

std::string serialize_prompt_history(const std::vector<std::string>& entries) {
  std::string text = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ',';
    protocol::write_json_string(text, entries[i]);
  }
  text += ']';
  return text;
}

std::vector<std::string> parse_prompt_history(std::string_view text) {
  const protocol::json::Value value = protocol::json::read(text);
  if (value.type != protocol::json::Type::array) {
    throw Error("expected an array of strings");
  }
  std::vector<std::string> entries;
  entries.reserve(value.array.size());
  for (const protocol::json::Value& element : value.array) {
    if (element.type != protocol::json::Type::string) throw Error("expected an array of strings");
    entries.push_back(element.string);
  }
  return entries;
}

std::vector<std::string> load_prompt_history(const client::Environment& env) {
  const fs::path file = history_path(env);
  ensure_history_dir(file);
  const std::optional<std::string> text = common::with_context(
      fmt::format("read history file {}", file.string()), [&] { return read_history_text(file); });
  if (!text) return {};
  return common::with_context(fmt::format("parse history file {}", file.string()),
                              [&] { return parse_prompt_history(*text); });
}

void save_prompt_history(const client::Environment& env, const std::vector<std::string>& entries) {
  const fs::path file = history_path(env);
  ensure_history_dir(file);
  const std::string text = serialize_prompt_history(entries);

  std::optional<common::AtomicReplacement> replacement;
  common::with_context(fmt::format("open history file {}", file.string()),
                       [&] { replacement.emplace(file, 0600); });
  common::with_context(fmt::format("secure history file {}", file.string()),
                       [&] { replacement->secure(); });
  common::with_context(fmt::format("write history file {}", file.string()),
                       [&] { replacement->commit(text); });
}

}  // namespace kov::tui
