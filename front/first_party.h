#pragma once
// Running a program of the kov command set in place of `kov`.

#include <string>
#include <vector>

namespace kov::front {

// Starts the first candidate for `program` (see first_party_candidates) that is found, with
// `args`, and waits for it, passing SIGTERM, SIGHUP and SIGINT on to it meanwhile
// (front/child_signals.h). Returns the child's exit code, or 1 when a signal ended it. Throws
// common::Error when a candidate cannot be started for a reason other than not being found,
// and when none is found.
int run_first_party(const std::string& program, const std::vector<std::string>& args);

}  // namespace kov::front
