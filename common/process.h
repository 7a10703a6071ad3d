#pragma once
// Child processes: started by the exact path that was checked (never a PATH search, never a
// shell fallback), SIGPIPE back at its default and an empty signal mask in the child, every
// descriptor of ours close-on-exec.

#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kov::common {

enum class StdioMode { Inherit, Null, Pipe };

struct Command {
  std::string program;               // path executed as is
  std::vector<std::string> args;     // arguments after argv[0]
  std::optional<std::string> argv0;  // defaults to `program`
  StdioMode in = StdioMode::Inherit;
  StdioMode out = StdioMode::Inherit;
  StdioMode err = StdioMode::Inherit;
  // Extra environment entries ("NAME=value") replacing or adding to ours; empty: inherit as is.
  std::vector<std::pair<std::string, std::string>> env_overrides;
  std::optional<std::string> cwd;  // unsupported by posix_spawn before glibc 2.29 is not a concern
};

struct ExitStatus {
  std::optional<int> code;    // set when the child exited
  std::optional<int> signal;  // set when a signal ended it
  bool core_dumped = false;   // the signal wrote a core
  bool success() const { return code && *code == 0; }
};

// Describes a status for messages: "exit status: 3", "signal: 9 (SIGKILL)" or
// "signal: 6 (SIGABRT) (core dumped)".
std::string describe_exit_status(const ExitStatus& status);

class Child {
 public:
  Child() = default;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Closes our pipe ends; does not wait (callers wait or kill explicitly).
  ~Child();

  pid_t pid() const { return pid_; }
  // Pipe ends on our side (-1 when not piped). The caller may take them over (set to -1).
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;

  // Blocks until the child ends (EINTR retried). Throws on waitpid failure.
  ExitStatus wait();
  // Non-blocking check.
  std::optional<ExitStatus> try_wait();
  // SIGKILL, then reaps. Safe to call when already reaped. Reaping releases the child from
  // being ended with the program (common/program_end.h).
  void kill_and_reap();

 private:
  friend std::variant<Child, int> try_spawn(const Command& command);
  pid_t pid_ = -1;
  bool reaped_ = false;
  void close_pipes();
};

// Starts the child. Throws Error with the OS error text when it cannot be started (including a
// file that exists but cannot be executed).
Child spawn(const Command& command);

// Like spawn, but when the system refuses to start the program, returns that error number
// instead of throwing, for callers that branch on it (a candidate that is not found). Other
// failures still throw.
std::variant<Child, int> try_spawn(const Command& command);

// Starts the child with the given stdio and waits for it.
ExitStatus run_and_wait(const Command& command);

// Ignores SIGPIPE for this process (our programs handle EPIPE as an error instead).
void ignore_sigpipe();

}  // namespace kov::common
