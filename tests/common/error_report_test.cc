/*
 * Checks how errors are put into words: a chain as a report of several lines or as a single line,
 * and system error numbers as text. It also checks how with_context and error_from_exception bring
 * standard exceptions into the same Error chain. Lists of messages run from the outermost to the
 * innermost cause throughout.
 */
#include "common/error_report.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "common/error.h"
#include "common/os_error.h"

namespace kov::common {
namespace {

// context() wraps a new message around the existing ones, so the chain is built from the back:
// {"top", "a", "b"} starts as Error("b"), then gains "a", then "top". The list must not be empty.
Error chain(std::vector<std::string> outermost_first) {
  Error e(outermost_first.back());
  for (auto it = outermost_first.rbegin() + 1; it != outermost_first.rend(); ++it) e.context(*it);
  return e;
}

struct ReportCase {
  const char* name;
  std::vector<std::string> messages;
  std::string report;
};

TEST(ErrorReport, Formats) {
  // A lone cause has no number; two or more are counted from 0. Later lines of a numbered cause
  // line up under its text: "    0: " is seven columns wide, so "y" follows seven spaces. The
  // outermost message is never indented.
  const ReportCase cases[] = {
      {"no cause", {"boom"}, "Error: boom\n"},
      {"one cause",
       {"parse transport settings /x", "oops"},
       "Error: parse transport settings /x\n\nCaused by:\n    oops\n"},
      {"three causes",
       {"top", "a", "b", "c"},
       "Error: top\n\nCaused by:\n    0: a\n    1: b\n    2: c\n"},
      {"multi-line single cause",
       {"top", "line1\nline2"},
       "Error: top\n\nCaused by:\n    line1\n    line2\n"},
      {"multi-line numbered cause",
       {"top", "x\ny", "z"},
       "Error: top\n\nCaused by:\n    0: x\n       y\n    1: z\n"},
      {"multi-line outermost", {"kov: a\nb"}, "Error: kov: a\nb\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_error_report(chain(c.messages)), c.report) << c.name;
  }
}

TEST(ErrorReport, NumbersAlignRightPastTen) {
  std::vector<std::string> msgs{"top"};
  // Eleven causes are numbered 0 to 10, which gives one number of two digits. It takes up one
  // space of the indent, so the colons stay in one column.
  for (int i = 0; i < 11; ++i) msgs.push_back("m");
  std::string report = format_error_report(chain(msgs));
  EXPECT_NE(report.find("\n    9: m\n   10: m\n"), std::string::npos) << report;
}

TEST(ErrorContext, WithContextWrapsBothErrorKinds) {
  try {
    with_context("outer", [] { throw Error("inner"); });
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.messages(), (std::vector<std::string>{"outer", "inner"}));
  }
  try {
    // An exception that is not an Error is converted first, so its what() text becomes the inner
    // message. This callable also returns int where the one above returns nothing, and the last
    // check shows such a value passed through.
    with_context("outer", []() -> int { throw std::runtime_error("std"); });
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.messages(), (std::vector<std::string>{"outer", "std"}));
  }
  EXPECT_EQ(with_context("x", [] { return 7; }), 7);
}

TEST(ErrorContext, RunningOutOfMemoryIsReportedAsSuch) {
  // The text of what() for bad_alloc is left to the library, so a fixed message is expected
  // instead.
  EXPECT_EQ(error_from_exception(std::bad_alloc()).messages(),
            std::vector<std::string>{"out of memory"});
  EXPECT_EQ(error_from_exception(std::runtime_error("std")).messages(),
            std::vector<std::string>{"std"});
  // An Error keeps its whole chain and is not flattened into one message.
  EXPECT_EQ(error_from_exception(chain({"a", "b"})).messages(),
            (std::vector<std::string>{"a", "b"}));
  try {
    with_context("read config x", []() -> int { throw std::bad_alloc(); });
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(format_error_report(e), "Error: read config x\n\nCaused by:\n    out of memory\n");
  }
}

TEST(ErrorContext, OneLineJoinsOutermostFirst) {
  Error error("inner");
  // context() changes the error in place and returns it, so the calls can be chained and the last
  // one ends up outermost.
  error.context("middle").context("outer");
  EXPECT_EQ(one_line(error), "outer: middle: inner");
  EXPECT_EQ(one_line(Error("alone")), "alone");
}

TEST(OsError, Text) {
  // The system's text is followed by the number; 2 and 13 are the Linux values of these constants.
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace kov::common
