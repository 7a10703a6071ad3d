/*
 * Completes the token before the cursor. complete_input gathers ids, HOME and PATH,
 * completion_candidates picks the kind of completion from the current line and the mode, and
 * apply_candidates edits the line. A line starting with ":" completes command names or ids; other
 * lines complete paths and executables, in cron mode after the schedule. Path completion keeps two
 * spellings apart: the directory that is read and the prefix that is shown. Filesystem errors
 * travel as exceptions up to complete_input, which turns them into a record.
 */
#include "tui/app/prompt/completion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/error.h"
#include "common/os_error.h"
#include "common/search_path.h"
#include "common/utf8.h"
#include "common/white_space.h"
#include "tui/app/app_state.h"
#include "tui/app/prompt/chain_operators.h"

namespace kov::tui {

// Completion reads just the names and offers matches in this order. The length is written out: a
// row added without raising it does not compile, and a row removed without lowering it leaves an
// empty entry.
const std::array<CommandSpec, 30> COMMANDS = {{
    {"run", ":run <command>", "Run a command chain as durable job(s)", 0, 0, 0, 1},
    {"cron", ":cron <schedule> <command>", "Register a scheduled command chain", 1, 0, 1, 1},
    {"kill", ":kill <id>", "Stop a running job or remove a cron entry", 2, 2, 0, 1},
    {"retry", ":retry J<n>", "Rerun a failed job from its original start scope", 2, 0, 0, 1},
    {"out", ":out J<n>", "Read a stdout snapshot", 2, 0, 0, 1},
    {"tail", ":tail J<n> [bytes]", "Follow live stdout, optionally capped to bytes", 3, 0, 0, 1},
    {"err", ":err J<n>", "Read stderr or merged PTY output", 2, 0, 0, 1},
    {"fg", ":fg J<n>", "Attach to a running PTY job and claim control", 2, 0, 0, 1},
    {"watch", ":watch J<n>", "Observe a running PTY job without taking control", 2, 0, 0, 1},
    {"wait", ":wait J<n>", "Wait until a job reaches a terminal state", 2, 0, 0, 1},
    {"send", ":send J<n> <input>", "Write stdin to a running job", 5, 0, 0, 1},
    {"cancel", ":cancel J<n>", "Cancel a pending or running job", 2, 0, 0, 1},
    {"pause", ":pause C<n>", "Pause a scheduled cron entry", 2, 1, 1, 1},
    {"resume", ":resume C<n>", "Resume a paused cron entry", 2, 1, 1, 1},
    {"log", ":log [id]", "Show historical job and cron activity", 6, 2, 0, 1},
    {"jobs", ":jobs", "List known jobs", 8, 0, 0, 1},
    {"crons", ":crons", "List persisted cron entries", 8, 0, 1, 1},
    {"scopes", ":scopes", "List known scope snapshots", 8, 0, 2, 1},
    {"providers", ":providers", "List registered resource providers and their keys", 8, 0, 3, 1},
    {"resources", ":resources", "Show resource provider capacity snapshots", 8, 0, 3, 1},
    {"env", ":env [subcommand]", "Inspect or update the current session environment", 7, 0, 2, 1},
    {"cd", ":cd <path>", "Move the current session working directory", 7, 0, 2, 1},
    {"scope", ":scope list", "List scope snapshots", 7, 0, 2, 1},
    {"help", ":help [topic]", "Show command and mode help", 7, 0, 3, 1},
    {"config", ":config [subcommand]", "Inspect runtime configuration", 7, 0, 3, 1},
    {"wrap", ":wrap [on|off|status]", "Override or inspect the runtime wrapper", 7, 0, 3, 1},
    {"pty", ":pty [on|off|status]", "Override or inspect this session's PTY default", 7, 0, 3, 1},
    {"clear", ":clear", "Clear the frontend input/output view", 8, 0, 3, 1},
    {"quit", ":quit", "Quit the frontend", 8, 0, 3, 1},
    {"exit", ":exit", "Alias for :quit", 8, 0, 3, 1},
}};

namespace {

// The commands whose argument is a job id, and those whose argument is a job or a cron id.
constexpr std::array<std::string_view, 8> kJobIdCommands = {":fg",   ":out",  ":err",   ":tail",
                                                            ":wait", ":send", ":retry", ":watch"};
// For these the two id lists are offered together, jobs first, whichever kind the command accepts.
// The words carry their colon because they are compared with the first word as typed.
constexpr std::array<std::string_view, 5> kJobOrCronIdCommands = {":log", ":kill", ":pause",
                                                                  ":cancel", ":resume"};

template <size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool is_chain_operator(std::string_view word) {
  return one_of(kChainOperators, word);
}

// Walks forward over whole code points, since white space can take several bytes. Empty text gives
// false.
bool ends_with_white_space(std::string_view text) {
  bool last = false;
  common::for_each_code_point(
      text, [&](char32_t c, size_t, size_t) { last = common::is_white_space(c); });
  return last;
}

// The result is a view into the same buffer as the argument; cron_line_candidates relies on that
// to compute byte offsets.
std::string_view trim_leading_white_space(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len = 0;
    if (!common::is_white_space(common::decode_code_point(text, pos, &len))) break;
    pos += len;
  }
  return text.substr(pos);
}

// An empty token matches every id, so completing after ":fg " offers them all.
void keep_matching(std::vector<std::string>& into, const std::vector<std::string>& ids,
                   std::string_view token) {
  for (const auto& id : ids) {
    if (id.starts_with(token)) into.push_back(id);
  }
}

std::string current_directory() {
  // Given a null buffer, getcwd allocates the result, which is why the pointer is released with
  // free.
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  if (!cwd) {
    throw common::os_error_with_context("resolve current directory for path completion", errno);
  }
  return cwd.get();
}

// For error messages only: a path need not be valid UTF-8, and the lossy form may no longer name
// the directory.
std::string display(std::string_view path) {
  return common::to_utf8_lossy(path);
}

// A path cut into its components: "." inside the path is dropped (a leading one is kept), empty
// components from repeated or trailing "/" vanish.
struct PathComponents {
  bool absolute = false;
  std::vector<std::string_view> parts;
};

// "./a//b/./c/" gives ".", "a", "b", "c", and "/" gives no parts with absolute set. ".." is kept
// as a part, not resolved. The parts point into path, which must outlive them.
PathComponents components_of(std::string_view path) {
  PathComponents out;
  out.absolute = path.starts_with('/');
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    bool leading_dot = part == "." && pos == 0;
    if (!part.empty() && (part != "." || leading_dot)) out.parts.push_back(part);
    pos = slash + 1;
  }
  return out;
}

// Without parts the result is "/" or the empty string; complete_path takes the empty one as the
// current directory.
std::string join_components(bool absolute, const std::vector<std::string_view>& parts) {
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool is_directory_at(DIR* dir, const char* name) {
  // Flag 0 follows symbolic links, so a link to a directory counts as one. A failing call, as on a
  // dangling link, counts as no directory.
  struct stat st;
  return fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

void add_path_candidates(std::vector<std::string>& out, const PathCompletionPlan& plan) {
  DirHandle dir(opendir(plan.directory.c_str()));
  if (!dir) {
    // A directory that does not exist simply offers nothing, as while a path is still being typed;
    // other failures are reported.
    if (errno == ENOENT) return;
    throw common::os_error_with_context("read completion directory " + display(plan.directory),
                                        errno);
  }
  for (;;) {
    // readdir returns null both at the end and on an error, and errno alone tells them apart. It
    // is cleared each round because the calls in the loop body may set it.
    errno = 0;
    dirent* entry = readdir(dir.get());
    if (!entry) {
      if (errno != 0) {
        throw common::os_error_with_context("read completion entry in " + display(plan.directory),
                                            errno);
      }
      return;
    }
    std::string_view name = entry->d_name;
    // Just these two are skipped; other names starting with a dot are offered, even for an empty
    // prefix.
    if (name == "." || name == "..") continue;
    if (!common::is_valid_utf8(name) || !name.starts_with(plan.name_prefix)) continue;
    std::string candidate = plan.display_prefix;
    candidate += name;
    // The slash marks a directory and also tells apply_candidates not to add a space after it.
    if (is_directory_at(dir.get(), entry->d_name)) candidate += '/';
    out.push_back(std::move(candidate));
  }
}

void add_executable_candidates(std::vector<std::string>& out, std::string_view token,
                               const std::optional<std::string>& search_path) {
  if (!search_path) return;
  for (const auto& element : common::split_search_path(*search_path)) {
    if (element.empty()) continue;
    DirHandle dir(opendir(element.c_str()));
    // An unreadable search directory is passed over so that the others still contribute, unlike in
    // add_path_candidates. A name found in two directories is added twice here; the caller removes
    // duplicates.
    if (!dir) continue;
    for (;;) {
      errno = 0;
      dirent* entry = readdir(dir.get());
      if (!entry) break;
      std::string_view name = entry->d_name;
      if (name == "." || name == ".." || !name.starts_with(token)) continue;
      if (!common::is_valid_utf8(name)) continue;
      if (common::is_executable_file(common::join_search_element(element, name))) {
        out.emplace_back(name);
      }
    }
  }
}

std::optional<std::string> usable_home(const CompletionSources& sources) {
  // Unset and empty are treated alike: without a usable home, "~" and "~/..." offer no paths.
  if (!sources.home || sources.home->empty()) return std::nullopt;
  return sources.home;
}

std::string join_home(const std::string& home, std::string_view rest) {
  if (rest.starts_with('/')) return std::string(rest);
  std::string out = home;
  // Adds a slash only where it is missing: home "/h" and "a" give "/h/a", home "/" gives "/a".
  if (!out.ends_with('/')) out += '/';
  out += rest;
  return out;
}

// Candidates for the token of a command line (or of a cron line's command part) `part`, which
// ends at the cursor.
std::vector<std::string> command_line_candidates(std::string_view part, std::string_view token,
                                                 const CompletionSources& sources) {
  std::vector<std::string_view> words = common::split_white_space(part);
  // Counts the words after the last chain operator, or all of them without one: "a -> b" gives 1,
  // "a |?| b c" gives 2.
  size_t after_operator = words.size();
  for (size_t i = words.size(); i > 0; --i) {
    if (is_chain_operator(words[i - 1])) {
      after_operator = words.size() - i;
      break;
    }
  }
  bool ends_blank = ends_with_white_space(part);
  // The token is a command when nothing is typed yet, right after an operator and a blank, or
  // while the first word after an operator is unfinished. "a -> b" qualifies; "a " does not, as
  // its blank already starts an argument.
  bool command_position = words.empty() || (ends_blank && is_chain_operator(words.back())) ||
                          (!ends_blank && after_operator <= 1);

  std::vector<std::string> candidates;
  std::optional<PathCompletionPlan> plan;
  if (token.empty()) {
    plan = complete_path("", "");
  } else if (token == "~") {
    // A lone "~" lists the home directory and shows the entries as "~/name".
    if (auto home = usable_home(sources)) plan = PathCompletionPlan{*home, "", "~/"};
  } else if (token.starts_with("~/")) {
    if (auto home = usable_home(sources))
      plan = complete_path(token, join_home(*home, token.substr(2)));
  } else {
    plan = complete_path(token, token);
  }
  if (plan) add_path_candidates(candidates, *plan);

  // Names from the search path contain no slash, so a token with one can only be a path. An empty
  // token in command position offers every executable.
  if (command_position && token.find('/') == std::string_view::npos && !token.starts_with('~')) {
    add_executable_candidates(candidates, token, sources.search_path);
  }
  if (candidates.size() > 1) {
    // Sorting brings equal names together, which std::unique needs: a file in the current
    // directory and an executable may share a name.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  return candidates;
}

// How many words the schedule of a cron line takes, from its first word; none when the first
// word is not a schedule keyword.
std::optional<size_t> schedule_length(const std::vector<std::string_view>& words) {
  std::string_view first = words.front();
  if (first == "daily" || first == "hourly" || first == "weekly" || first == "monthly") return 1;
  if (first == "every" || first == "in") return 2;
  if (first == "at") return words.size() >= 4 && words[2] == "on" ? 4 : 2;
  if (first == "on") return words.size() >= 4 && words[2] == "at" ? 4 : 2;
  if (first == "cron") return 6;
  return std::nullopt;
}

std::vector<std::string> cron_line_candidates(std::string_view segment, std::string_view trimmed,
                                              std::string_view token,
                                              const CompletionSources& sources) {
  std::vector<std::string_view> words = common::split_white_space(trimmed);
  if (!words.empty()) {
    std::optional<size_t> length = schedule_length(words);
    if (length && words.size() >= *length) {
      std::string_view last = words[*length - 1];
      // The words are views into segment, so subtracting pointers gives a byte offset. In " daily
      // ls" the schedule ends at 6; after the blank, "ls" is completed as a command line.
      size_t schedule_end = static_cast<size_t>(last.data() - segment.data()) + last.size();
      // Right after a complete schedule there is no command part yet: the schedule keywords
      // are offered as on a line without a schedule.
      if (schedule_end < segment.size()) {
        // Steps over one whole white-space character, which may be longer than a byte.
        size_t separator = 0;
        common::decode_code_point(segment, schedule_end, &separator);
        return command_line_candidates(segment.substr(schedule_end + separator), token, sources);
      }
    }
  }
  std::vector<std::string> candidates;
  for (std::string_view word : SCHEDULE_WORDS) {
    if (word.starts_with(token)) candidates.emplace_back(word);
  }
  return candidates;
}

// The longest common prefix of the candidates, cut back to a whole character.
std::string_view common_prefix(const std::vector<std::string>& candidates) {
  std::string_view first = candidates.front();
  size_t length = 0;
  while (length < first.size()) {
    size_t char_length = 0;
    common::decode_code_point(first, length, &char_length);
    std::string_view next = first.substr(length, char_length);
    bool shared = std::all_of(candidates.begin() + 1, candidates.end(), [&](const auto& c) {
      return c.size() >= length + char_length && c.compare(length, char_length, next) == 0;
    });
    if (!shared) break;
    length += char_length;
  }
  return first.substr(0, length);
}

}  // namespace

std::vector<std::string> complete_command_name(std::string_view token) {
  std::string_view prefix = token.starts_with(':') ? token.substr(1) : token;
  std::vector<std::string> candidates;
  for (const auto& command : COMMANDS) {
    if (command.name.starts_with(prefix)) candidates.push_back(":" + std::string(command.name));
  }
  // Offered in addition to the table, which has no such row: ":re" gives ":retry", ":resume",
  // ":resources" and then ":restart".
  if (std::string_view("restart").starts_with(prefix)) candidates.emplace_back(":restart");
  return candidates;
}

// token is the text as typed and supplies what is shown; path is the same place as the filesystem
// should see it. They differ only when a tilde was expanded.
PathCompletionPlan complete_path(std::string_view token, std::string_view path) {
  PathCompletionPlan plan;
  // A trailing slash means the whole directory is wanted: the name prefix stays empty and every
  // entry matches.
  if (token.ends_with('/')) {
    plan.directory = path.empty() ? current_directory() : std::string(path);
    plan.display_prefix = token;
    return plan;
  }
  PathComponents components = components_of(path);
  std::string_view final_name;
  if (!components.parts.empty()) {
    std::string_view last = components.parts.back();
    if (last != "." && last != "..") final_name = last;
    // The last part is taken off to leave the directory: "src/ma" reads "src" for names starting
    // with "ma" and shows them after "src/".
    components.parts.pop_back();
  }
  std::string parent = join_components(components.absolute, components.parts);
  plan.directory = parent.empty() ? current_directory() : parent;
  if (common::is_valid_utf8(final_name)) plan.name_prefix = final_name;
  size_t slash = token.rfind('/');
  if (slash != std::string_view::npos) plan.display_prefix = token.substr(0, slash + 1);
  return plan;
}

std::vector<std::string> completion_candidates(const InputLine& line,
                                               const CompletionSources& sources) {
  TextRange range = token_before_cursor(line);
  std::string_view text = line.text;
  std::string_view token = text.substr(range.start, range.end - range.start);
  TextRange current = current_line_bounds(line);
  // Ends at the cursor, so text to its right has no influence on the candidates.
  std::string_view segment = text.substr(current.start, line.cursor - current.start);
  std::string_view trimmed = trim_leading_white_space(segment);

  if (trimmed.starts_with(':')) {
    std::vector<std::string_view> words = common::split_white_space(trimmed);
    // Holds only while the command name itself is being typed. After ":fg " there is still one
    // word, but the token is empty and ids are offered instead.
    if (!token.empty() && words.size() == 1 && token.starts_with(':')) {
      return complete_command_name(token);
    }
    std::vector<std::string> candidates;
    // The segment starts with ":", so there is at least one word. Commands in neither list get no
    // argument candidates.
    if (one_of(kJobIdCommands, words.front())) {
      keep_matching(candidates, sources.job_ids, token);
    } else if (one_of(kJobOrCronIdCommands, words.front())) {
      keep_matching(candidates, sources.job_ids, token);
      keep_matching(candidates, sources.cron_ids, token);
    }
    return candidates;
  }
  if (sources.mode == protocol::EvalMode::Job) {
    return command_line_candidates(segment, token, sources);
  }
  return cron_line_candidates(segment, trimmed, token, sources);
}

// The token range is worked out again from the line, so the line must be unchanged since the
// candidates were computed.
void apply_candidates(InputLine& line, const std::vector<std::string>& candidates) {
  if (candidates.empty()) return;
  TextRange range = token_before_cursor(line);
  std::string replacement;
  if (candidates.size() == 1) {
    replacement = candidates.front();
    // A single match is finished with a space, except a directory, where the next path component
    // can follow at once.
    if (!replacement.ends_with('/')) replacement += ' ';
  } else {
    replacement = common_prefix(candidates);
    // With several matches the line changes only if the shared prefix is longer than the token, so
    // typed text is not shortened.
    if (replacement.size() <= range.end - range.start) return;
  }
  replace_range(line, range, replacement);
}

namespace {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  // Keeps an unset variable distinct from an empty one. The value is copied because getenv's
  // pointer may not survive later changes of the environment.
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

void complete_input(App& app) {
  CompletionSources sources;
  sources.mode = app.mode;
  for (const JobRow& job : app.jobs) sources.job_ids.push_back(job.id);
  for (const CronRow& cron : app.crons) sources.cron_ids.push_back(cron.id);
  sources.home = environment_value("HOME");
  sources.search_path = environment_value("PATH");
  try {
    // Candidates are computed before apply_candidates starts, so an error in reading directories
    // leaves the input line as typed and shows up as a record in the Command Log.
    apply_candidates(app.input_line, completion_candidates(app.input_line, sources));
  } catch (const common::Error& error) {
    CommandRecord record;
    record.input = "completion";
    record.label = "completion";
    record.body = "Error [completion]: " + common::one_line(error);
    record.mode = app.mode;
    record.status = RecordStatus::Error;
    append_record(app.main_view, std::move(record));
  }
}

}  // namespace kov::tui
