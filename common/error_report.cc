/*
 * Lays out an Error's chain of messages as text for people and writes it to standard error. The
 * outermost message becomes the headline and the others its causes.
 */
#include "common/error_report.h"

#include <fmt/format.h>

#include <cstdio>

namespace kov::common {
namespace {

// Appends `text`, indenting every line after the first by `indent`.
void append_indented(std::string& out, const std::string& text, const std::string& indent) {
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += indent;
  }
}

}  // namespace

std::string format_error_report(const Error& error) {
  const auto& messages = error.messages();
  std::string out = "Error: ";
  append_indented(out, messages.front(), "");
  out.push_back('\n');
  if (messages.size() == 2) {
    out += "\nCaused by:\n    ";
    append_indented(out, messages[1], "    ");
    out.push_back('\n');
  } else if (messages.size() > 2) {
    out += "\nCaused by:\n";
    for (size_t i = 1; i < messages.size(); ++i) {
      // The number takes five columns and ": " two more, hence the seven spaces for continuation
      // lines. Message 1 is the first cause and is shown as 0.
      out += fmt::format("{:>5}: ", i - 1);
      append_indented(out, messages[i], "       ");
      out.push_back('\n');
    }
  }
  return out;
}

int report_error(const Error& error) {
  // Pushes out buffered standard output first, so that it comes before the report when both
  // streams share a terminal.
  std::fflush(stdout);
  const std::string report = format_error_report(error);
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  return 1;
}

}  // namespace kov::common
