#pragma once
// tmux for the benchmarks that compare kov-tui with it: a private server (its own socket name, no
// configuration file) with one session of one pane, killed when done.

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/process.h"

namespace kov::bench {

// tmux as found on PATH (the system's default search path when PATH is unset); throws "tmux not
// found on PATH".
std::filesystem::path find_tmux();

class TmuxServer {
 public:
  // A detached session "bench" of `columns` x `rows` whose one pane runs `command`, the status line
  // off; `options` are further tmux commands run after it (each a list of words).
  TmuxServer(std::filesystem::path tmux, Env env, std::string name, const std::string& command,
             unsigned short columns, unsigned short rows,
             const std::vector<std::vector<std::string>>& options = {});
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // The arguments of a client that attaches to the session.
  std::vector<std::string> attach_argv() const;
  // The server's process id.
  pid_t server_pid() const;
  // Waits until the server lists a client: from then on it draws the pane. Throws after 30 s.
  void wait_for_client() const;

 private:
  // `tmux -L {name} -f /dev/null {args}`.
  common::Command command(std::vector<std::string> args) const;

  std::filesystem::path tmux_;
  Env env_;
  std::string name_;
};

}  // namespace kov::bench
