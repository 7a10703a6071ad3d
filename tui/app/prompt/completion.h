#pragma once
// Tab completion of the word under the prompt's cursor, computed locally: the `:` command names,
// job and cron ids, the words of a cron schedule, file-system paths and the executables on the
// search path. Nothing is sent to the daemon; there is no menu and no state between two presses.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/eval_mode.h"
#include "tui/app/state/screen/input_line.h"

namespace kov::tui {

struct App;

// Tab in the prompt: completes the token under the cursor of App::input_line from the App's mode,
// jobs and crons, HOME and PATH. A failure leaves the line alone and appends an error record
// ("Error [completion]: ...") to the Command Log.
void complete_input(App& app);

// One row of the `:` command table.
struct CommandSpec {
  std::string_view name;  // without the leading ":"
  std::string_view usage;
  std::string_view description;
  // 0 a command chain, 1 a schedule and a command chain, 2 one id, 3 one id and an optional byte
  // count, 5 one id and input text, 6 an optional id, 7 free arguments or a sub-command, 8 none.
  uint8_t argument_kind;
  uint8_t id_kind;  // 0 a job or no id, 1 a cron, 2 a job or a cron
  uint8_t group;    // 0 job, 1 cron, 2 session and scope, 3 system and front-end commands
  uint8_t flag;
};

extern const std::array<CommandSpec, 30> COMMANDS;

// The keywords a cron line's schedule starts with.
inline constexpr std::array<std::string_view, 9> SCHEDULE_WORDS = {
    "every", "in", "at", "on", "daily", "hourly", "weekly", "monthly", "cron"};

// ":" followed by each command name that begins with the token (its leading ":" dropped), in
// table order, then ":restart" when it matches too.
std::vector<std::string> complete_command_name(std::string_view token);

// Where the path candidates of a token come from: list `directory`, keep the entries whose name
// begins with `name_prefix`, write each as `display_prefix` + name.
struct PathCompletionPlan {
  std::string directory;
  std::string name_prefix;
  std::string display_prefix;
  bool operator==(const PathCompletionPlan&) const = default;
};

// `token` as typed and the file-system `path` it stands for. Throws common::Error "resolve current
// directory for path completion" when the current directory is needed and unknown.
PathCompletionPlan complete_path(std::string_view token, std::string_view path);

// What completion reads besides the input line.
struct CompletionSources {
  protocol::EvalMode mode = protocol::EvalMode::Job;
  std::vector<std::string> job_ids;        // the jobs list, in list order
  std::vector<std::string> cron_ids;       // the crons list, in list order
  std::optional<std::string> home;         // HOME
  std::optional<std::string> search_path;  // PATH
};

// The candidates for the token under the cursor. Throws common::Error when a directory other
// than a missing one cannot be listed ("read completion directory {}", "read completion entry
// in {}"); directories along the search path that fail are skipped.
std::vector<std::string> completion_candidates(const InputLine& line,
                                               const CompletionSources& sources);

// Replaces the token under the cursor: one candidate by itself (followed by a space unless it ends
// with "/"); several by their longest common prefix when that is longer than the token. Ends
// history browsing when anything is replaced.
void apply_candidates(InputLine& line, const std::vector<std::string>& candidates);

}  // namespace kov::tui
