/*
 * Starts child processes with posix_spawn and collects their exit status. try_spawn prepares
 * pipes, file actions, signal settings, arguments and environment, and returns either a Child
 * holding the parent's pipe ends or an error number, which spawn turns into an Error. wait,
 * try_wait and kill_and_reap collect the child and record that in `reaped_`. Destroying a Child
 * closes its pipe ends but neither kills nor waits, so its owner has to reap it or a zombie
 * remains.
 */
#include "common/process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

#include "common/os_error.h"
#include "common/program_end.h"

extern char** environ;

namespace kov::common {
namespace {

// The signals the program was started with ignored (`nohup` ignores SIGHUP, a shell without job
// control SIGINT and SIGQUIT), read before main() can change a disposition.
const sigset_t kIgnoredAtStart = [] {
  sigset_t set;
  sigemptyset(&set);
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction current {};
    // sigaction refuses some numbers in this range; those stay out of the set.
    if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
      sigaddset(&set, number);
  }
  return set;
}();

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe make_pipe() {
  int fds[2];
  // Close-on-exec keeps these descriptors out of every program started later. The copy that dup2
  // makes in the child does not carry the flag, so the child's standard streams survive the exec.
  if (pipe2(fds, O_CLOEXEC) != 0) throw os_error_with_context("create pipe", errno);
  return {fds[0], fds[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Owns the posix_spawn attribute and file action objects for one spawn.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// Inherited entries that are overridden are left out, so the new value is not shadowed by the old
// one. With `PATH=/bin` and `LANG=C` inherited and `LANG` overridden as `de`, the result is
// `PATH=/bin`, `LANG=de`.
std::vector<std::string> build_environment(const Command& command) {
  std::map<std::string, std::string> overrides(command.env_overrides.begin(),
                                               command.env_overrides.end());
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    std::string name = entry.substr(0, eq);
    if (overrides.count(name)) continue;
    env.push_back(std::move(entry));
  }
  for (const auto& [name, value] : command.env_overrides) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

std::string describe_exit_status(const ExitStatus& status) {
  if (status.code) return fmt::format("exit status: {}", *status.code);
  if (status.signal) {
    // Null for numbers without an abbreviation, such as real-time signals. Signal 9 reads "signal:
    // 9 (SIGKILL)".
    const char* abbrev = sigabbrev_np(*status.signal);
    const std::string name = abbrev ? fmt::format("SIG{}", abbrev) : "unknown";
    return fmt::format("signal: {} ({}){}", *status.signal, name,
                       status.core_dumped ? " (core dumped)" : "");
  }
  return "unknown status";
}

Child::Child(Child&& other) noexcept {
  *this = std::move(other);
}

// A child held before is dropped without being waited for; only its pipes are closed. The source
// ends up with pid -1, which makes try_wait and kill_and_reap on it do nothing.
Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    close_pipes();
    pid_ = std::exchange(other.pid_, -1);
    reaped_ = std::exchange(other.reaped_, false);
    stdin_fd = std::exchange(other.stdin_fd, -1);
    stdout_fd = std::exchange(other.stdout_fd, -1);
    stderr_fd = std::exchange(other.stderr_fd, -1);
  }
  return *this;
}

Child::~Child() {
  close_pipes();
}

void Child::close_pipes() {
  close_fd(stdin_fd);
  close_fd(stdout_fd);
  close_fd(stderr_fd);
}

// Fills either `code` or `signal`: on Linux a raw 768 is exit code 3 and a raw 9 is death by
// signal 9.
static ExitStatus decode_status(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) {
    status.signal = WTERMSIG(raw);
    status.core_dumped = WCOREDUMP(raw);
  }
  return status;
}

// Blocks until the child ends and leaves the pipes open. A child that reads its piped input to the
// end needs `stdin_fd` closed first, and one that fills an output pipe nobody reads never
// finishes.
ExitStatus Child::wait() {
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0) {
    if (errno != EINTR) throw os_error_with_context("wait for child process", errno);
  }
  // Once collected, the pid may be given to another process; this flag keeps kill_and_reap from
  // signalling it.
  reaped_ = true;
  release_from_program_end(pid_);
  return decode_status(raw);
}

// nullopt means still running, already collected or no child at all, so the status is handed out
// only once.
std::optional<ExitStatus> Child::try_wait() {
  if (reaped_ || pid_ < 0) return std::nullopt;
  int raw = 0;
  pid_t r = waitpid(pid_, &raw, WNOHANG);
  if (r == 0) return std::nullopt;
  if (r < 0) throw os_error_with_context("wait for child process", errno);
  reaped_ = true;
  release_from_program_end(pid_);
  return decode_status(raw);
}

// SIGKILL cannot be caught or ignored, so the blocking wait that follows can be expected to end. A
// wait failure other than an interruption is ignored.
void Child::kill_and_reap() {
  if (pid_ < 0 || reaped_) return;
  ::kill(pid_, SIGKILL);
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  release_from_program_end(pid_);
}

std::variant<Child, int> try_spawn(const Command& command) {
  // The system reads every string up to its first NUL byte: a program, argument or variable
  // holding one would silently start something other than what was asked.
  auto has_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (has_nul(command.program) || (command.argv0 && has_nul(*command.argv0)) ||
      (command.cwd && has_nul(*command.cwd)))
    return EINVAL;
  for (const std::string& arg : command.args)
    if (has_nul(arg)) return EINVAL;
  for (const auto& [name, value] : command.env_overrides)
    if (has_nul(name) || has_nul(value)) return EINVAL;
  SpawnSetup setup;
  Pipe in, out, err;
  Child child;
  auto cleanup_on_error = [&] {
    for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write})
      close_fd(*fd);
  };
  try {
    // Records what the child will do to one standard stream; the actions run later, in the child,
    // in the order added. The child gets the read end for its input and the write end for its
    // outputs. Inherit adds no action and leaves `p` at -1.
    auto plan = [&](StdioMode mode, int target, Pipe& p, bool child_reads) {
      switch (mode) {
        case StdioMode::Inherit:
          break;
        case StdioMode::Null:
          posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null",
                                           child_reads ? O_RDONLY : O_WRONLY, 0);
          break;
        case StdioMode::Pipe:
          p = make_pipe();
          posix_spawn_file_actions_adddup2(&setup.actions, child_reads ? p.read : p.write, target);
          break;
      }
    };
    plan(command.in, STDIN_FILENO, in, true);
    plan(command.out, STDOUT_FILENO, out, false);
    plan(command.err, STDERR_FILENO, err, false);
    // Runs in the child before the exec, so a relative `program` is looked up from the new
    // directory.
    if (command.cwd) posix_spawn_file_actions_addchdir_np(&setup.actions, command.cwd->c_str());

    // The child starts with an empty mask and every signal at its default disposition (SIGPIPE
    // included), whatever we ignore or block, except one this program was started with ignored:
    // that stays ignored, as it would for any program the user's own launcher started.
    sigset_t defaults, none;
    sigfillset(&defaults);
    for (int number = 1; number < NSIG; ++number) {
      if (number != SIGPIPE && sigismember(&kIgnoredAtStart, number) == 1)
        sigdelset(&defaults, number);
    }
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv_strings;
    argv_strings.push_back(command.argv0.value_or(command.program));
    argv_strings.insert(argv_strings.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    // Pointers are taken only once `argv_strings` is complete, since a growing vector may move its
    // strings.
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Declared outside the `if` so that the strings behind `envp` live until posix_spawn has
    // returned.
    std::vector<std::string> env_strings;
    char** envp = environ;
    std::vector<char*> env_ptrs;
    if (!command.env_overrides.empty()) {
      env_strings = build_environment(command);
      for (auto& s : env_strings) env_ptrs.push_back(s.data());
      env_ptrs.push_back(nullptr);
      envp = env_ptrs.data();
    }

    pid_t pid = -1;
    // posix_spawn (not posix_spawnp): the exact path, and no shell fallback on ENOEXEC.
    int rc =
        posix_spawn(&pid, command.program.c_str(), &setup.actions, &setup.attr, argv.data(), envp);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) {
      cleanup_on_error();
      return rc;
    }
    child.pid_ = pid;
  } catch (...) {
    cleanup_on_error();
    throw;
  }
  // The parent must drop the child's ends: while it held a write end itself, reading the child's
  // output would never reach end of file.
  close_fd(in.read);
  close_fd(out.write);
  close_fd(err.write);
  child.stdin_fd = std::exchange(in.write, -1);
  child.stdout_fd = std::exchange(out.read, -1);
  child.stderr_fd = std::exchange(err.read, -1);
  return child;
}

Child spawn(const Command& command) {
  auto started = try_spawn(command);
  if (auto* errnum = std::get_if<int>(&started)) throw os_error(*errnum);
  return std::move(std::get<Child>(started));
}

ExitStatus run_and_wait(const Command& command) {
  // The Child is a temporary the caller never sees, so output sent to a pipe could not be read.
  return spawn(command).wait();
}

// Writing to a pipe whose reader is gone then fails with EPIPE instead of ending the program.
// Children are unaffected, as try_spawn resets SIGPIPE to its default.
void ignore_sigpipe() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kov::common
