#pragma once
// The error report every program prints once, at the top, before exiting with status 1.

#include <string>

#include "common/error.h"

namespace kov::common {

// "Error: {outermost}" and, when there are causes, a blank line, "Caused by:" and one line per
// cause: a single cause indented by four spaces; several numbered from 0, right-aligned in five
// columns. Further lines of a multi-line message are indented to match. Ends with one line feed.
std::string format_error_report(const Error& error);

// Writes the report to standard error; returns the exit status 1.
int report_error(const Error& error);

}  // namespace kov::common
