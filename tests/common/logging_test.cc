#include "common/logging.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Logging at the default level, a directory for log files, and a file with no name that can
// stand for standard error.
class LogDiversion : public ::testing::Test {
 protected:
  LogDiversion() {
    ::unsetenv("KOV_LOG");
    init_logging();
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-log-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    char name[] = "/tmp/kov-stderr-XXXXXX";
    unnamed = ::mkstemp(name);
    ::unlink(name);
  }
  ~LogDiversion() override {
    ::close(unnamed);
    std::filesystem::remove_all(dir);
  }
  OwnedFd directory() const {
    return OwnedFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  std::string unnamed_text() const {
    struct stat info {};
    if (::fstat(unnamed, &info) != 0) return "";
    std::string text(static_cast<size_t>(info.st_size), '\0');
    return ::pread(unnamed, text.data(), text.size(), 0) == info.st_size ? text : "";
  }

  std::filesystem::path dir;
  int unnamed = -1;
};

// A diverted log: the file gets plain lines, standard error gets them only when asked; a file
// that cannot be written loses the line and nothing else happens.
TEST_F(LogDiversion, LinesGoToTheFileAndToStandardErrorOnlyWhenAsked) {
  RotatingLogFile file(directory(), "log");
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
}

// Standard error turned to `fd` for one test.
class StderrTo {
 public:
  explicit StderrTo(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
  ~StderrTo() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrTo(const StderrTo&) = delete;
  StderrTo& operator=(const StderrTo&) = delete;

 private:
  int saved_;
};

// Everything waiting in the pipe, read until `done` holds and the pipe is empty.
std::string drain(
    int fd, const std::function<bool()>& done = [] { return true; }) {
  std::string out;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        continue;
      }
    }
    if (done()) return out;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Standard error on a pipe that nobody reads: a line that does not fit is dropped at once
// instead of holding the logging thread (the main thread of kov-tui) for good; the next line
// that fits says how many were dropped, and every line that went out is whole.
TEST_F(LogDiversion, APipeNobodyReadsTakesWhatFitsAndHearsWhatWasDropped) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  {
    StderrTo redirect(ends[1]);
    divert_log(nullptr, true);
    std::atomic<bool> logged{false};
    std::thread warning([&] {
      log_event(LogLevel::Warn, "test", "big", {{"text", std::string(98 * 1024, 'w')}});
      logged = true;
    });
    const auto began = std::chrono::steady_clock::now();
    while (!logged && std::chrono::steady_clock::now() - began < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool at_once = logged;
    const std::string taken = drain(ends[0], [&] { return logged.load(); });  // frees a writer
    warning.join();
    EXPECT_TRUE(at_once) << "the warning waited for a reader";
    EXPECT_EQ(taken.size(), 0u) << "the warning went out";

    log_event(LogLevel::Warn, "test", "after");
    const std::vector<std::string> after = lines_of(drain(ends[0]));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[0].find(" WARN log: 1 log line dropped: standard error had no room for them"),
              std::string::npos)
        << after[0];
    EXPECT_NE(after[1].find(" WARN test: after"), std::string::npos) << after[1];

    // A hundred lines of a kilobyte into a pipe of 64 KiB that nobody reads.
    for (int n = 0; n < 100; ++n) {
      log_event(LogLevel::Warn, "test", fmt::format("line {:03}", n),
                {{"text", std::string(1000, 'x')}});
    }
    const std::vector<std::string> full = lines_of(drain(ends[0]));
    log_event(LogLevel::Warn, "test", "last");
    const std::vector<std::string> last = lines_of(drain(ends[0]));
    ASSERT_GT(full.size(), 30u);
    ASSERT_LT(full.size(), 100u);
    for (size_t n = 0; n < full.size(); ++n) {
      EXPECT_NE(
          full[n].find(fmt::format(" WARN test: line {:03} text={}", n, std::string(1000, 'x'))),
          std::string::npos)
          << "line " << n << " is not whole";
    }
    ASSERT_EQ(last.size(), 2u);
    EXPECT_NE(last[0].find(fmt::format(
                  " WARN log: {} log lines dropped: standard error had no room for them",
                  100 - full.size())),
              std::string::npos)
        << last[0];
    end_log_diversion();
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

// A warning repeated without end (a daemon sending bad events) takes standard error only up to
// the log file's bound, then one line says the copy ends.
TEST_F(LogDiversion, RepeatsOnStandardErrorStopAtTheLogFilesBound) {
  {
    StderrTo redirect(unnamed);
    divert_log(nullptr, true);
    for (int n = 0; n < 6000; ++n) {  // about 6 MiB
      log_event(LogLevel::Warn, "test", "invalid event", {{"text", std::string(1000, 'x')}});
    }
    end_log_diversion();
  }
  const std::string text = unnamed_text();
  EXPECT_LE(text.size(), RotatingLogFile::kDefaultMaxBytes + 200);
  EXPECT_GT(text.size(), RotatingLogFile::kDefaultMaxBytes - 2000);
  const std::vector<std::string> lines = lines_of(text);
  EXPECT_NE(lines.back().find(" WARN log: "), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find(" bytes of log lines copied to standard error; later lines are not "
                              "copied"),
            std::string::npos)
      << lines.back();
}

// A log file that has to start over says so once, in the file and on standard error.
TEST_F(LogDiversion, AFileThatStartsOverSaysSoOnce) {
  std::filesystem::create_directory(dir / "log.1");
  {
    RotatingLogFile file(directory(), "log", 1000);
    StderrTo redirect(unnamed);
    divert_log(&file, true);
    for (int n = 0; n < 12; ++n) log_event(LogLevel::Warn, "test", std::string(100, 'x'));
    end_log_diversion();
  }
  const std::string said = " WARN log: log.1 is not a regular file; log starts over when full\n";
  std::ifstream in(dir / "log", std::ios::binary);
  std::stringstream file_text;
  file_text << in.rdbuf();
  // Seven lines of 140 bytes filled it; it started over with the eighth, then the note.
  EXPECT_EQ(lines_of(file_text.str()).size(), 6u) << file_text.str();
  EXPECT_NE(file_text.str().find(said), std::string::npos) << file_text.str();
  const std::string err = unnamed_text();
  EXPECT_EQ(lines_of(err).size(), 13u) << err;
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "log.1"));
}

}  // namespace
}  // namespace kov::common
