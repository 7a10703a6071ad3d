#pragma once
// Starting a program the way a user names it: a path, or a bare name found along PATH.

#include <string>
#include <variant>
#include <vector>

#include "common/process.h"

namespace kov::front {

// Starts `program` with `args`; the child inherits our standard streams, environment and working
// directory. A program holding a `/` is started by that exact path. A bare name is looked up
// along PATH (the system's default path when PATH is unset) as exec does it: each element in
// turn is tried by its exact path, passing over names that are not found or not permitted.
// Returns the child, or the error number that refused the start (ENOENT when nothing was found,
// EACCES when only files that may not be run were found, EINVAL for a name holding a NUL byte).
std::variant<common::Child, int> start_program(const std::string& program,
                                               const std::vector<std::string>& args);

}  // namespace kov::front
