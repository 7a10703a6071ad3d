#pragma once
// A program run on a new pseudo-terminal, for the benchmarks that measure a terminal program as
// its user's terminal meets it: keys are written to the terminal, and everything the program
// writes is read at once by a thread of ours and handed on (or dropped), so the program never
// waits on its output.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace kov::bench {

class PtyProgram {
 public:
  // Starts `argv` (argv[0] a path) with `env` over ours and the broken-pipe signal back to its
  // default, on a terminal of `columns` x `rows`. `on_output` gets each piece the program writes,
  // on the reading thread. Throws when the terminal or the child cannot be made.
  PtyProgram(const std::vector<std::string>& argv, const Env& env, unsigned short columns,
             unsigned short rows, std::function<void(std::string_view)> on_output = {});
  // Sends SIGTERM unless the program has ended, waits for it and stops reading.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Writes `bytes` to the program's terminal, as typed.
  void type(std::string_view bytes);
  // Waits up to `timeout` for the program to end; true when it has.
  bool wait_exit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace kov::bench
