#pragma once
// A private place for a benchmark that runs our programs against the stand-in daemon: a new
// temporary root that stands for the runtime and home directories (and tmux's socket directory),
// the daemon's socket under it, and the environment every program of the benchmark is run with.
// The programs are those beside the benchmark (the build's bin/). Leaving stops the daemon and
// removes the root.

#include <filesystem>
#include <string_view>

#include "bench/bench_support.h"

namespace kov::bench {

class Sandbox {
 public:
  // Makes the root `prefix`-XXXXXX (see make_temp_directory); the daemon is not started yet.
  explicit Sandbox(std::string_view prefix);
  // Stops the daemon when it was started, gives it 100 ms to go, and removes the root.
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The directory of the running benchmark, where the programs it runs are.
  const std::filesystem::path& bin() const { return bin_; }
  const std::filesystem::path& root() const { return root_; }
  // XDG_RUNTIME_DIR, HOME and TMUX_TMPDIR at the root, KOV_SOCKET, KOV_DAEMON_BIN (bin/kovd) and
  // TERM=xterm-256color.
  const Env& env() const { return env_; }

  // Starts bin/kovd on the socket with env(); throws "kovd start failed: {status}".
  void start_daemon() const;

 private:
  std::filesystem::path bin_;
  std::filesystem::path root_;
  std::filesystem::path socket_path_;
  Env env_;
};

}  // namespace kov::bench
