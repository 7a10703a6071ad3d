#pragma once
// Running a daemon command to completion with its output captured (`start`, `restart`,
// `--version`). Blocks the calling thread.

#include <string>
#include <vector>

#include "common/process.h"

namespace kov::client {

struct CapturedRun {
  common::ExitStatus status;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Runs `program` (a path, or a bare name looked up once on PATH and run by the path found)
// with `args`, standard input from the null device, both outputs captured, and waits for it.
// A start that fails with ETXTBSY is tried again 25 ms later, up to 10 times. A start failure
// throws the OS error ("{text} (os error {n})").
CapturedRun run_captured(const std::string& program, const std::vector<std::string>& args);

}  // namespace kov::client
