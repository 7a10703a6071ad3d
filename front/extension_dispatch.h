#pragma once
// Running an extension: a word `kov` does not know, configured in client.toml or, when path
// lookup is on, found on the search path as `kov-<name>`.

#include <string>
#include <vector>

#include "front/extensions_config.h"

namespace kov::front {

// Checks the name, reads and checks client.toml afresh, runs the extension's program with
// `args` and returns its exit status (128 + N when signal N ended it). Throws common::Error for
// a bad name, a bad configuration, a program that cannot be run and a name nothing provides.
int dispatch_extension(const std::string& name, const std::vector<std::string>& args);

// Checks every configured entry in byte order of the names: not reserved, kebab-case, and a
// program that is not blank and has no white space at either end. Throws at the first fault.
void validate_extension_commands(const ExtensionsConfig& config);

// Starts `program` (a path, or a bare name looked up along PATH) with `args` and waits for it,
// passing SIGTERM, SIGHUP and SIGINT on to it meanwhile (front/child_signals.h). Returns its exit
// code, or 128 + N when signal N ended it. Throws common::Error "failed to run extension `{}`" over
// the system's error when it cannot be started.
int run_extension_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace kov::front
