#include "common/logging.h"

#include <gtest/gtest.h>

namespace kov::common {
namespace {

TEST(LogFilter, Directives) {
  using L = LogLevel;
  struct Case {
    std::optional<std::string> value;
    L level;
    const char* target;
    bool enabled;
  } cases[] = {
      {std::nullopt, L::Warn, "kov_client", true},  // unset: warn
      {std::nullopt, L::Info, "kov_client", false},
      {std::string(""), L::Error, "kov_client", false},  // empty: nothing
      {std::string("debug"), L::Debug, "x", true},
      {std::string("debug"), L::Trace, "x", false},
      {std::string("warn,kov_client=trace"), L::Trace, "kov_client::run", true},
      {std::string("warn,kov_client=trace"), L::Info, "kov_clientx", false},  // prefix by module
      {std::string("info,kov=off"), L::Error, "kov::a", false},
      {std::string("=debug"), L::Warn, "x", true},  // unparsable: warn
      {std::string("=debug"), L::Info, "x", false},
      {std::string("a=loud"), L::Warn, "a", true},
      {std::string("\xFF"), L::Warn, "a", true},  // not UTF-8: warn
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_log_filter(c.value).enabled(c.level, c.target), c.enabled)
        << (c.value ? *c.value : "<unset>") << " " << c.target;
  }
}

TEST(LogLine, PlainForm) {
  EXPECT_EQ(format_log_line("T", LogLevel::Warn, "kov_client::run", "lost", {{"id", "7"}}, false),
            "T  WARN kov_client::run: lost id=7\n");
}

}  // namespace
}  // namespace kov::common
