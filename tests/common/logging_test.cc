#include "common/logging.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/owned_fd.h"
#include "common/rotating_log_file.h"
#include "tests/common/file_size_limit.h"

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

// A daemon's code, message or id reaches the log inside the message or a field: its controls are
// shown escaped, so a log line on a terminal cannot retitle the window, set the clipboard, clear
// the screen or make the terminal answer.
TEST(LogLine, PeerTextIsShownEscaped) {
  struct Case {
    std::string message, value, plain;
  } cases[] = {
      {"invalid chunk: \x1b]0;pwned\x07", "J1\x1b[2J",
       "T  WARN app: invalid chunk: \\u{1b}]0;pwned\\u{7} id=J1\\u{1b}[2J\n"},
      {"failed", "later\r\x1b[KT ERROR app: forged",
       "T  WARN app: failed id=later\\r\\u{1b}[KT ERROR app: forged\n"},
      {"clipboard \x1b]52;c;aGk=\x07 \xC2\x9B"
       "6n",
       "\x7f\xFF", "T  WARN app: clipboard \\u{1b}]52;c;aGk=\\u{7} \\u{9b}6n id=\\u{7f}\\xff\n"},
      // Our own error chains keep their lines.
      {"failed to run kovd start", "no kovd\nfailed to run `kovd`",
       "T  WARN app: failed to run kovd start id=no kovd\nfailed to run `kovd`\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_log_line("T", LogLevel::Warn, "app", c.message, {{"id", c.value}}, false),
              c.plain);
    // In colour only our own sequences remain.
    const std::string coloured =
        format_log_line("T", LogLevel::Warn, "app", c.message, {{"id", c.value}}, true);
    EXPECT_EQ(coloured.find("pwned\x07"), std::string::npos);
    EXPECT_EQ(coloured.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(coloured.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(coloured.find("\x1b]52"), std::string::npos);
  }
}

// A diverted log: the file gets plain lines, standard error gets them only when asked; a file
// that cannot be written loses the line and nothing else happens.
TEST(LogDiversion, LinesGoToTheFileAndToStandardErrorOnlyWhenAsked) {
  ::unsetenv("KOV_LOG");
  init_logging();
  std::string pattern = (std::filesystem::temp_directory_path() / "kov-log-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  RotatingLogFile file(OwnedFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), "log");
  auto file_text = [&] {
    std::ifstream in(dir / "log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  struct Case {
    RotatingLogFile* file;
    bool to_stderr;
    const char* message;
    bool file_full;
    bool in_file, on_stderr;
  } cases[] = {
      {&file, false, "first", false, true, false},
      {&file, true, "second", false, true, true},
      {nullptr, false, "third", false, false, false},
      {&file, false, "fourth: the file takes no more", true, false, false},
  };
  for (const Case& c : cases) {
    divert_log(c.file, c.to_stderr);
    ::testing::internal::CaptureStderr();
    {
      std::optional<testing::FileSizeLimit> full;
      if (c.file_full) full.emplace(file_text().size());
      log_event(LogLevel::Warn, "test", c.message, {{"peer", "\x1b[2J"}});
      log_event(LogLevel::Info, "test", "filtered out");
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string text = file_text();
    EXPECT_EQ(text.find(c.message) != std::string::npos, c.in_file) << c.message << text;
    EXPECT_EQ(err.find(c.message) != std::string::npos, c.on_stderr) << c.message << err;
    EXPECT_EQ(text.find("filtered out"), std::string::npos);
  }
  EXPECT_EQ(file_text().find("\x1b"), std::string::npos) << "never coloured, never raw";
  const std::string text = file_text();
  EXPECT_NE(text.find(" WARN test: second peer=\\u{1b}[2J\n"), std::string::npos) << text;

  end_log_diversion();
  ::testing::internal::CaptureStderr();
  log_event(LogLevel::Warn, "test", "back on standard error");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("back on standard error"),
            std::string::npos);
  EXPECT_EQ(file_text().find("back on standard error"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kov::common
