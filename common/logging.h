#pragma once
// Structured logging to standard error, filtered by KOV_LOG ("level" or "target=level" directives,
// comma-separated). Unset, not UTF-8 or unparsable: "warn". Empty: nothing. NO_COLOR non-empty
// turns colour off. The message and the field values may hold text a peer wrote: their control
// characters are shown escaped (common/visible_text), wherever the lines go.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kov::common {

class RotatingLogFile;

enum class LogLevel { Error = 1, Warn, Info, Debug, Trace };

struct LogFilter {
  // The level for targets no directive names; nullopt lets nothing through.
  std::optional<LogLevel> default_level;
  // target prefix -> level (nullopt: off for that target).
  std::vector<std::pair<std::string, std::optional<LogLevel>>> targets;

  bool enabled(LogLevel level, std::string_view target) const;
};

// `value` is the variable's content, or nullopt when unset.
LogFilter parse_log_filter(const std::optional<std::string>& value);

// Installs the filter from the environment; only the first call in a process has an effect.
void init_logging();

bool log_enabled(LogLevel level, std::string_view target);

using LogFields = std::vector<std::pair<std::string_view, std::string>>;

// One line: timestamp, level, target, message and fields (`key=value`).
void log_event(LogLevel level, std::string_view target, std::string_view message,
               const LogFields& fields = {});

// While a program's screen owns the terminal, log lines go to `file` (never coloured; null: no
// file) and to standard error only when `to_stderr`, through a copy that never waits and is
// bounded (common/stderr_log_copy.h). A line that cannot be written is dropped; the copy says
// how many it dropped, and the file says once when it has to start over instead of moving aside
// (common/rotating_log_file.h). The file stays the caller's and must live until
// end_log_diversion.
void divert_log(RotatingLogFile* file, bool to_stderr);
// Log lines go to standard error again.
void end_log_diversion();

// The line log_event writes, message and field values shown escaped; exposed for tests.
std::string format_log_line(std::string_view timestamp, LogLevel level, std::string_view target,
                            std::string_view message, const LogFields& fields, bool colour);

}  // namespace kov::common
