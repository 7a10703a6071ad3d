/*
 * Filters log events, formats them and writes them out. init_logging fills the one shared Logger
 * from the environment; until it has run, log_enabled answers false and log_event drops what it is
 * given. An event that passes the filter is formatted and then goes, under write_mutex, to
 * standard error, to a log file or to both. divert_log and end_log_diversion change these
 * destinations under the same mutex, so each line sees a consistent set. init_logging itself takes
 * no lock, so it must be done before other threads log.
 */
#include "common/logging.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "common/rotating_log_file.h"
#include "common/stderr_log_copy.h"
#include "common/utf8.h"
#include "common/visible_text.h"

namespace kov::common {
namespace {

struct Logger {
  LogFilter filter{LogLevel::Warn, {}};
  bool colour = false;
  bool installed = false;
  // Where lines go; changed under write_mutex. While diverted, standard error gets the lines
  // through `copy`, which never waits.
  RotatingLogFile* file = nullptr;
  bool to_stderr = true;
  // Engaged by divert_log when `to_stderr` is true. While it is empty, log_event writes to
  // standard error directly and may wait.
  std::optional<StderrLogCopy> copy;
};

Logger& logger() {
  static Logger instance;
  return instance;
}

std::mutex write_mutex;

// The two layers of optional keep two answers apart: an empty outer one means the word is no
// level, an engaged outer one holding nullopt means "off". So "OFF" gives a valid level that lets
// nothing through, while "loud" gives nullopt.
std::optional<std::optional<LogLevel>> parse_level(std::string_view word) {
  std::string lower;
  for (char c : word)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "error") return LogLevel::Error;
  if (lower == "warn") return LogLevel::Warn;
  if (lower == "info") return LogLevel::Info;
  if (lower == "debug") return LogLevel::Debug;
  if (lower == "trace") return LogLevel::Trace;
  if (lower == "off") return std::optional<LogLevel>{};
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Names are padded to five characters so that the targets after them line up.
const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "ERROR";
    case LogLevel::Warn:
      return " WARN";
    case LogLevel::Info:
      return " INFO";
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Trace:
      return "TRACE";
  }
  return "";
}

const char* level_colour(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "\x1b[31m";
    case LogLevel::Warn:
      return "\x1b[33m";
    case LogLevel::Info:
      return "\x1b[32m";
    case LogLevel::Debug:
      return "\x1b[34m";
    case LogLevel::Trace:
      return "\x1b[35m";
  }
  return "";
}

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

// The longest matching prefix decides, and the later directive wins between equal ones. A prefix
// matches whole `::` segments only: `net` covers `net` and `net::tcp` but not `network`. With
// `net=info,net::tcp=off`, the target `net::tcp` is off although `net` also matches.
bool LogFilter::enabled(LogLevel level, std::string_view target) const {
  size_t best = 0;
  bool matched = false;
  std::optional<LogLevel> chosen = default_level;
  for (const auto& [prefix, lvl] : targets) {
    bool match = target == prefix ||
                 (target.size() > prefix.size() && target.substr(0, prefix.size()) == prefix &&
                  target.substr(prefix.size(), 2) == "::");
    if (match && (!matched || prefix.size() >= best)) {
      matched = true;
      best = prefix.size();
      chosen = lvl;
    }
  }
  // Larger values are more verbose: with Info (3) chosen, Warn (2) passes and Debug (4) does not.
  return chosen && level <= *chosen;
}

LogFilter parse_log_filter(const std::optional<std::string>& value) {
  const LogFilter fallback{LogLevel::Warn, {}};
  if (!value || !is_valid_utf8(*value)) return fallback;
  // Parsing starts from no default level, not from the fallback's "warn": `net=debug` alone
  // silences targets outside `net`.
  LogFilter filter{std::nullopt, {}};
  std::string_view rest = *value;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view directive = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // Stray commas are tolerated, as in `info,,net=debug`.
    if (directive.empty()) continue;
    size_t eq = directive.find('=');
    if (eq == std::string_view::npos) {
      auto level = parse_level(directive);
      if (level) {
        // A later bare level replaces an earlier one: `info,debug` ends up as debug.
        filter.default_level = *level;
      } else {
        // A bare word that is not a level names a target at the most verbose level.
        if (directive.find_first_of(" \t[]{}") != std::string_view::npos) return fallback;
        filter.targets.emplace_back(std::string(directive), LogLevel::Trace);
      }
      continue;
    }
    std::string_view target = trim(directive.substr(0, eq));
    auto level = parse_level(trim(directive.substr(eq + 1)));
    // One bad directive discards the whole value, including directives already taken:
    // `info,net=loud` gives plain "warn".
    if (target.empty() || !level) return fallback;
    filter.targets.emplace_back(std::string(target), *level);
  }
  return filter;
}

void init_logging() {
  Logger& l = logger();
  if (l.installed) return;
  l.installed = true;
  l.filter = parse_log_filter(env_text("KOV_LOG"));
  auto no_colour = env_text("NO_COLOR");
  // A value that is not UTF-8 counts as unset here and leaves colour on for a terminal.
  bool colour_off = no_colour && !no_colour->empty() && is_valid_utf8(*no_colour);
  l.colour = !colour_off && isatty(STDERR_FILENO);
}

bool log_enabled(LogLevel level, std::string_view target) {
  const Logger& l = logger();
  return l.installed && l.filter.enabled(level, target);
}

std::string format_log_line(std::string_view timestamp, LogLevel level, std::string_view target,
                            std::string_view message, const LogFields& fields, bool colour) {
  std::string line;
  if (colour) {
    line = fmt::format("\x1b[2m{}\x1b[0m {}{}\x1b[0m \x1b[2m{}:\x1b[0m {}", timestamp,
                       level_colour(level), level_name(level), target, visible_text(message));
  } else {
    line = fmt::format("{} {} {}: {}", timestamp, level_name(level), target, visible_text(message));
  }
  for (const auto& [key, value] : fields) {
    line += colour ? fmt::format(" \x1b[3m{}\x1b[0m={}", key, visible_text(value))
                   : fmt::format(" {}={}", key, visible_text(value));
  }
  line.push_back('\n');
  return line;
}

void log_event(LogLevel level, std::string_view target, std::string_view message,
               const LogFields& fields) {
  if (!log_enabled(level, target)) return;
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // Taken from the same `now` as the seconds, so both parts describe one instant. The remainder
  // keeps the fraction: 5123456 microseconds leave 123456, shown as `.123456`.
  auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1000000;
  std::tm tm{};
  // The reentrant form fills a local struct; this runs before the lock is taken, so a shared
  // buffer could be overwritten by another thread.
  gmtime_r(&secs, &tm);
  std::string timestamp =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
  Logger& l = logger();
  // What the log says of itself (a copy that drops lines, a file that starts over).
  auto note_line = [&](std::string_view text, bool colour) {
    return format_log_line(timestamp, LogLevel::Warn, "log", text, {}, colour);
  };
  // Held until the end, so that lines from different threads do not mix and a note directly
  // follows the line that caused it.
  std::lock_guard lock(write_mutex);
  if (l.to_stderr) {
    const std::string line = format_log_line(timestamp, level, target, message, fields, l.colour);
    if (l.copy) {
      l.copy->copy(line, [&](std::string_view text) { return note_line(text, l.colour); });
    } else {
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
  }
  // A log that cannot be written is no reason to disturb anything else: the file drops the line.
  if (!l.file) return;
  // The line is formatted a second time because the file's version never has colour, whatever
  // `l.colour` says. A returned text is something the file wants said about itself.
  const std::optional<std::string> said =
      l.file->append(format_log_line(timestamp, level, target, message, fields, false));
  if (!said) return;
  // The result of this second append is ignored, so one note cannot set off another.
  l.file->append(note_line(*said, false));
  // `file` is set only by divert_log, which also engages or clears `copy`; testing `copy`
  // therefore tells whether standard error is wanted too.
  if (l.copy) {
    l.copy->copy(note_line(*said, l.colour),
                 [&](std::string_view text) { return note_line(text, l.colour); });
  }
}

void divert_log(RotatingLogFile* file, bool to_stderr) {
  Logger& l = logger();
  std::lock_guard lock(write_mutex);
  l.file = file;
  l.to_stderr = to_stderr;
  if (to_stderr) {
    // Replaces a copy left from an earlier call, so diverting again starts with a fresh one.
    l.copy.emplace();
  } else {
    l.copy.reset();
  }
}

// Waits for the mutex, so once this returns no log_event is still using the file and the caller
// may destroy it.
void end_log_diversion() {
  Logger& l = logger();
  std::lock_guard lock(write_mutex);
  l.file = nullptr;
  l.to_stderr = true;
  l.copy.reset();
}

}  // namespace kov::common
