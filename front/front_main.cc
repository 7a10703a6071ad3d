/*
 * Carries out the action chosen for the arguments and turns its result, or a standard exception,
 * into an exit status. Routing is evaluated inside the try block, so a refused word is reported in
 * the same way as a failed launch.
 */
#include "front/front_main.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "common/error.h"
#include "common/error_report.h"
#include "common/os_error.h"
#include "common/overloaded.h"
#include "front/extension_dispatch.h"
#include "front/first_party.h"
#include "front/front_action.h"
#include "front/usage.h"

namespace kov::front {
namespace {

using common::Overloaded;

int print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // Output to stdout may be buffered, so a full disk can show up only at the flush; checking here
  // makes such a failure an error instead of a status of 0.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw common::os_error_with_context("write to standard output", errno);
  }
  return 0;
}

}  // namespace

int front_main(const std::vector<std::string>& args) {
  try {
    return std::visit(
        Overloaded{
            [](const Help&) { return print_line(usage_text); },
            [](const Version&) { return print_line(version_line); },
            [](const FirstParty& action) { return run_first_party(action.program, action.args); },
            [](const Extension& action) { return dispatch_extension(action.name, action.args); },
        },
        route_front_command(args));
  } catch (const common::Error& error) {
    return common::report_error(error);
  } catch (const std::exception& error) {
    return common::report_error(common::error_from_exception(error));
  }
}

}  // namespace kov::front
