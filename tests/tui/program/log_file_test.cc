// kov-tui's log file: where it lies, how it is created and appended to, what is refused, and
// when standard error still gets the lines.

#include "tui/program/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/logging.h"
#include "tests/common/error_messages.h"
#include "tests/tui/program/file_facts.h"
#include "tests/tui/program/temp_dir.h"

namespace kov::tui {
namespace {

namespace fs = std::filesystem;
using client::Environment;
using testing::mode_of;
using testing::read_file;

std::vector<std::string> open_errors(const fs::path& path) {
  return common::testing::error_messages([&] { open_log_file(path); });
}

TEST(LogFilePath, FromStateHomeElseHome) {
  struct Case {
    Environment env;
    std::optional<fs::path> path;
  };
  const std::vector<Case> cases = {
      {{{{"XDG_STATE_HOME", "/state"}, {"HOME", "/home/u"}}}, "/state/kov-shell/kov-tui.log"},
      {{{{"XDG_STATE_HOME", ""}, {"HOME", "/home/u"}}},
       "/home/u/.local/state/kov-shell/kov-tui.log"},
      {{{{"HOME", "/home/u"}}}, "/home/u/.local/state/kov-shell/kov-tui.log"},
      {{{{"HOME", ""}}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(log_file_path(c.env), c.path);
}

TEST(LogFile, CreatedPrivateAndAppended) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "state" / "kov-shell" / "kov-tui.log";
  for (const char* line : {"first\n", "second\n"}) {
    common::RotatingLogFile log = open_log_file(file);
    log.append(line);
    EXPECT_NE(::fcntl(log.fd(), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(read_file(file), "first\nsecond\n");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);

  // An existing file and directory open to others are narrowed.
  ::chmod(file.c_str(), 0644);
  ::chmod(file.parent_path().c_str(), 0755);
  open_log_file(file);
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
}

TEST(LogFile, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  testing::TempDir dir;
  const fs::path fifo = dir.path() / "fifo" / "kov-tui.log";
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path directory = dir.path() / "dir" / "kov-tui.log";
  fs::create_directories(directory);
  const fs::path blocked = dir.path() / "file" / "kov-tui.log";
  dir.write("file", "a file where the directory should be");

  // A FIFO without a reader, and one with a reader (which opens): both refused at once.
  EXPECT_EQ(open_errors(fifo).front(), "open log file " + fifo.string());
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(open_errors(fifo),
            (std::vector<std::string>{"open log file " + fifo.string(), "not a regular file"}));
  ::close(reader);
  EXPECT_EQ(open_errors(directory).front(), "open log file " + directory.string());
  EXPECT_EQ(open_errors(blocked).front(), "create log directory " + blocked.parent_path().string());
}

// The log is written where its path says and nowhere else: a symbolic link at the file or at its
// `kov-shell` directory is refused (its target neither appended to nor narrowed), and so is a
// directory of another user; links further up the path are the user's own choice and followed.
TEST(LogFile, LinksAtTheFileOrItsDirectoryAndOthersDirectoriesAreRefused) {
  testing::TempDir dir;
  const fs::path victim = dir.write("victim/file", "someone's file\n");
  ::chmod(victim.c_str(), 0644);
  ::chmod(victim.parent_path().c_str(), 0755);

  const fs::path file_link = dir.path() / "file-link" / "kov-shell" / "kov-tui.log";
  fs::create_directories(file_link.parent_path());
  fs::create_symlink(victim, file_link);
  const fs::path dir_link = dir.path() / "dir-link" / "kov-shell" / "kov-tui.log";
  fs::create_directories(dir_link.parent_path().parent_path());
  fs::create_symlink(victim.parent_path(), dir_link.parent_path());
  const fs::path others = dir.path() / "others" / "kov-shell" / "kov-tui.log";
  fs::create_directories(others.parent_path());
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(others.parent_path().c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(open_errors(file_link), (std::vector<std::string>{"open log file " + file_link.string(),
                                                              "is a symbolic link"}));
  EXPECT_EQ(open_errors(dir_link),
            (std::vector<std::string>{"secure log directory " + dir_link.parent_path().string(),
                                      "is a symbolic link"}));
  if (root) {
    EXPECT_EQ(open_errors(others),
              (std::vector<std::string>{"secure log directory " + others.parent_path().string(),
                                        "is owned by uid 65534, not by this user (uid 0)"}));
    EXPECT_FALSE(fs::exists(others));
  }
  EXPECT_EQ(read_file(victim), "someone's file\n");
  EXPECT_EQ(mode_of(victim), 0644u);
  EXPECT_EQ(mode_of(victim.parent_path()), 0755u);
  EXPECT_FALSE(fs::exists(victim.parent_path() / "kov-tui.log"));

  // A state directory reached through a link of the user's is fine.
  fs::create_directories(dir.path() / "real-state");
  fs::create_symlink(dir.path() / "real-state", dir.path() / "state");
  open_log_file(dir.path() / "state" / "kov-shell" / "kov-tui.log").append("fine\n");
  EXPECT_EQ(read_file(dir.path() / "real-state" / "kov-shell" / "kov-tui.log"), "fine\n");
}

TEST(LogFile, SameTerminalOnlyForTheInterfacesOwnTerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int other_master = -1;
  int other_slave = -1;
  ASSERT_EQ(::openpty(&other_master, &other_slave, nullptr, nullptr, nullptr), 0);
  char* name = ::ptsname(master);
  ASSERT_NE(name, nullptr);
  const int reopened = ::open(name, O_RDWR | O_NOCTTY);
  ASSERT_GE(reopened, 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);

  EXPECT_TRUE(is_same_terminal(slave, slave));
  EXPECT_TRUE(is_same_terminal(reopened, slave));
  EXPECT_FALSE(is_same_terminal(other_slave, slave));
  EXPECT_FALSE(is_same_terminal(pipe_fds[1], slave));
  EXPECT_FALSE(is_same_terminal(slave, pipe_fds[1]));
  for (int fd : {master, slave, other_master, other_slave, reopened, pipe_fds[0], pipe_fds[1]}) {
    ::close(fd);
  }
}

// While the diversion lives, a log event lands in the file and not on standard error when that
// is the interface's terminal; afterwards standard error has the lines again.
TEST(LogFileDiversion, KeepsLinesOffTheInterfacesTerminal) {
  ::unsetenv("KOV_LOG");
  common::init_logging();
  testing::TempDir dir;
  const Environment env{{{"XDG_STATE_HOME", dir.str("state")}}};
  const fs::path file = dir.path() / "state" / "kov-shell" / "kov-tui.log";
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  for (const bool stderr_is_terminal : {true, false}) {
    ::testing::internal::CaptureStderr();
    {
      // The diversion looks at standard error once, when it starts.
      const int captured = ::dup(STDERR_FILENO);
      if (stderr_is_terminal) ::dup2(slave, STDERR_FILENO);
      LogFileDiversion diversion(env, slave);
      ::dup2(captured, STDERR_FILENO);
      ::close(captured);
      common::log_event(common::LogLevel::Warn, "test", "while the interface runs",
                        {{"on_stderr", stderr_is_terminal ? "no" : "yes"}});
    }
    common::log_event(common::LogLevel::Warn, "test", "after the interface");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("while the interface runs") != std::string::npos, !stderr_is_terminal)
        << err;
    EXPECT_NE(err.find("after the interface"), std::string::npos) << err;
  }
  const std::string text = read_file(file);
  EXPECT_NE(text.find("WARN test: while the interface runs on_stderr=no\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("WARN test: while the interface runs on_stderr=yes\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("after the interface"), std::string::npos) << text;
  ::close(master);
  ::close(slave);
}

// A daemon that makes kov-tui log without end fills two files of a few MiB, not the disk: the
// newest lines are in the log file, the ones before in the file moved aside.
TEST(LogFileDiversion, KeepsTheLogBounded) {
  ::unsetenv("KOV_LOG");
  common::init_logging();
  testing::TempDir dir;
  const Environment env{{{"XDG_STATE_HOME", dir.str("state")}}};
  const fs::path file = dir.path() / "state" / "kov-shell" / "kov-tui.log";
  const fs::path moved_aside = dir.path() / "state" / "kov-shell" / "kov-tui.log.1";
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string text(64 * 1024, 'x');
  {
    const int captured = ::dup(STDERR_FILENO);
    ::dup2(slave, STDERR_FILENO);
    LogFileDiversion diversion(env, slave);
    ::dup2(captured, STDERR_FILENO);
    ::close(captured);
    for (int n = 0; n < 80; ++n) {  // 5 MiB
      common::log_event(common::LogLevel::Warn, "test", "flood " + std::to_string(n),
                        {{"text", text}});
    }
  }
  EXPECT_LE(fs::file_size(file), common::RotatingLogFile::kDefaultMaxBytes);
  EXPECT_LE(fs::file_size(moved_aside), common::RotatingLogFile::kDefaultMaxBytes);
  EXPECT_NE(read_file(file).find("flood 79 text=x"), std::string::npos);
  EXPECT_EQ(mode_of(moved_aside), 0600u);
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace kov::tui
