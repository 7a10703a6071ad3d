#pragma once
// The whole run of `kov`: route the first argument, then print, launch or fail.

#include <string>
#include <vector>

namespace kov::front {

// `args` are the process arguments without the program's own name. Returns the exit status:
// 0 after help or version, the child's status after a launch, 1 after an error, which is
// printed to standard error as the error report.
int front_main(const std::vector<std::string>& args);

}  // namespace kov::front
