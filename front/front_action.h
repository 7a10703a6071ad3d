#pragma once
// Routing of `kov <namespace> [args...]`: the first argument decides what `kov` does.

#include <string>
#include <variant>
#include <vector>

namespace kov::front {

struct Help {};
struct Version {};
// A program of the kov command set (`kov-client`, `kov-tui`, `kov-daemon`) and its arguments.
struct FirstParty {
  std::string program;
  std::vector<std::string> args;
};
// An external extension: its name (valid UTF-8) and the remaining arguments.
struct Extension {
  std::string name;
  std::vector<std::string> args;
};

using FrontAction = std::variant<Help, Version, FirstParty, Extension>;

// Routes the process arguments (without the program's own name). Arguments are raw bytes and
// are passed on unchanged. Throws common::Error for a refused word or bad `run` arguments.
FrontAction route_front_command(const std::vector<std::string>& args);

}  // namespace kov::front
