/*
 * Gives a benchmark a temporary root, an environment that points programs into it, and a daemon
 * whose socket lies under it; the destructor undoes this in reverse, daemon first.
 */
#include "bench/sandbox.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace kov::bench {

namespace fs = std::filesystem;

// Each initializer uses members declared before it, so the header's order of fields matters.
Sandbox::Sandbox(std::string_view prefix)
    : bin_(fs::canonical("/proc/self/exe").parent_path()),
      root_(make_temp_directory(prefix)),
      socket_path_(root_ / "kov-shell" / "kovd.sock"),
      env_{
          {"XDG_RUNTIME_DIR", root_.string()},   {"HOME", root_.string()},
          {"KOV_SOCKET", socket_path_.string()}, {"KOV_DAEMON_BIN", (bin_ / "kovd").string()},
          {"TMUX_TMPDIR", root_.string()},       {"TERM", "xterm-256color"},
      } {}

Sandbox::~Sandbox() {
  stop_daemon(socket_path_);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // With an error code, a failed removal does not throw from the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Sandbox::start_daemon() const {
  bench::start_daemon(bin_ / "kovd", socket_path_, env_);
}

}  // namespace kov::bench
