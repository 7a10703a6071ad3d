#include "front/program_start.h"

#include <unistd.h>

#include <cerrno>

#include "common/search_path.h"

namespace kov::front {
namespace {

// Errors after which exec goes on with the next element of the search path.
bool try_next_element(int errnum) {
  switch (errnum) {
    case EACCES:
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
    case ENODEV:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

std::variant<common::Child, int> start_from_search_path(const std::string& name,
                                                        const std::vector<std::string>& args) {
  const std::string path_value =
      common::search_path_value().value_or(common::default_search_path());
  bool permission_denied = false;
  for (const std::string& element : common::split_search_path(path_value)) {
    common::Command command{.program = common::join_search_element(element, name), .args = args};
    command.argv0 = name;
    auto started = common::try_spawn(command);
    auto* errnum = std::get_if<int>(&started);
    if (!errnum) return started;
    if (!try_next_element(*errnum)) return *errnum;
    if (*errnum == EACCES) permission_denied = true;
  }
  return permission_denied ? EACCES : ENOENT;
}

}  // namespace

std::variant<common::Child, int> start_program(const std::string& program,
                                               const std::vector<std::string>& args) {
  if (program.empty()) return ENOENT;
  // The system would stop reading the name at a NUL byte and start another program.
  if (program.find('\0') != std::string::npos) return EINVAL;
  if (program.find('/') == std::string::npos) return start_from_search_path(program, args);
  return common::try_spawn(common::Command{.program = program, .args = args});
}

}  // namespace kov::front
