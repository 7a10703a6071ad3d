#include "client/daemon/daemon_command.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "client/daemon/captured_run.h"
#include "client/daemon/command_line_display.h"
#include "client/daemon/daemon_restart.h"
#include "client/daemon/path_components.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using ::testing::ElementsAre;
using testing::expect_error;
using testing::TempDir;

// An executable shell script at `rel` in `dir`.
std::string write_script(const TempDir& dir, const std::string& rel, const std::string& body) {
  // The `#!/bin/sh` line lets the script be executed directly, by path, once the mode below makes
  // it executable.
  const std::string path = dir.write(rel, "#!/bin/sh\n" + body).string();
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(CommandLineDisplay, PlainWordsStayQuotedOnesDoNot) {
  // Display is for people, so an empty word becomes `''` to stay visible and any non-ASCII text is
  // quoted. A single quote closes the quoting, adds an escaped quote and reopens it: `it's`
  // becomes `'it'\''s'`. A byte that is not UTF-8 is shown as U+FFFD, the bytes ef bf bd, so this
  // form cannot always be turned back into the original word.
  const std::pair<std::string, std::string> cases[] = {
      {"kovd", "kovd"},
      {"/run/user/1000/kov-shell/kovd.sock", "/run/user/1000/kov-shell/kovd.sock"},
      {"a+b-c.d/e:f=g@h_i", "a+b-c.d/e:f=g@h_i"},
      {"", "''"},
      {"with space", "'with space'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
      {"bad\xff", "'bad\xef\xbf\xbd'"},
  };
  for (const auto& [word, shown] : cases) EXPECT_EQ(quote_word_for_display(word), shown) << word;
  EXPECT_EQ(display_command_line("/opt/kovd", {"start", "--socket", "/tmp/a b/kovd.sock"}),
            "/opt/kovd start --socket '/tmp/a b/kovd.sock'");
}

TEST(DaemonCommandFailure, OutputSectionsAreTrimmedAndSkippedWhenBlank) {
  std::string message = "m";
  append_output_section(message, "stderr", "  \n\t ");
  append_output_section(message, "stderr", "");
  EXPECT_EQ(message, "m");
  // Only the outer whitespace goes; the line break between `two` and `lines` stays. Each section
  // adds its own newline in front, so the message never ends in a blank line.
  append_output_section(message, "stderr", "\n  two\nlines \n");
  append_output_section(message, "stdout", "bad \xff");
  EXPECT_EQ(message, "m\nstderr: two\nlines\nstdout: bad \xef\xbf\xbd");

  CapturedRun run;
  // No exit code is set: a signal takes its place in the status text.
  run.status.signal = SIGKILL;
  EXPECT_EQ(exit_failure_line("kovd start", run),
            "`kovd start` exited with status signal: 9 "
            "(SIGKILL)");
  run.status.signal = SIGABRT;
  run.status.core_dumped = true;
  run.stdout_bytes = "out";
  EXPECT_EQ(exit_failure_line("kovd start", run),
            "`kovd start` exited with status signal: 6 (SIGABRT) (core dumped)\nstdout: out");
  // With no attempts recorded the error is the headline alone.
  EXPECT_EQ(no_daemon_executable_error("restart", "/s", {}).messages(),
            std::vector<std::string>{"no kovd executable was able to restart /s"});
}

TEST(RunDaemonCommand, FirstSuccessEndsTheRun) {
  TempDir dir;
  // Each script appends its letter and arguments to this file, so its content shows which
  // candidates ran, in what order, and with what arguments. `c` must leave no trace, since `b`
  // succeeded before it.
  const std::string log = dir.str("log");
  const std::string failing =
      write_script(dir, "a/kovd", "echo \"a $*\" >> " + log + "\necho out; echo err >&2\nexit 1\n");
  const std::string working = write_script(dir, "b/kovd", "echo \"b $*\" >> " + log + "\n");
  const std::string never = write_script(dir, "c/kovd", "echo c >> " + log + "\n");
  run_daemon_command({failing, working, never}, {"start", "--socket", "/s"}, "start", "/s");
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "a start --socket /s\nb start --socket /s\n");
}

TEST(RunDaemonCommand, EveryFailureIsOneLine) {
  TempDir dir;
  const std::string failing = write_script(dir, "kovd", "echo out; echo ' err ' >&2\nexit 3\n");
  const std::string plain = dir.write("not-executable", "").string();
  // Failures are listed in the order tried. A program that ran contributes its exit status and
  // output, stderr before stdout; one that could not be started contributes the system's error
  // text instead.
  expect_error(
      [&] {
        run_daemon_command({failing, plain, "/nonexistent/kovd"}, {"restart"}, "restart", "/s");
      },
      {"no kovd executable was able to restart /s\n"
       "`" +
       failing +
       " restart` exited with status exit status: 3\nstderr: err\nstdout: out\n"
       "failed to run `" +
       plain +
       " restart`: Permission denied (os error 13)\n"
       "failed to run `/nonexistent/kovd restart`: No such file or directory (os error 2)"});
  expect_error([] { run_daemon_command({}, {"restart"}, "restart", "/s"); },
               {"no kovd executable was able to restart /s"});
}

TEST(RunCaptured, BothOutputsAndTheStatus) {
  // `cat` reads standard input to its end, so it would hang or add to the output if the child
  // inherited a terminal or pipe from the test.
  const CapturedRun run =
      run_captured("/bin/sh", {"-c", "printf out; printf err >&2; cat; exit 4"});
  EXPECT_EQ(run.stdout_bytes, "out");  // standard input is the null device
  EXPECT_EQ(run.stderr_bytes, "err");
  EXPECT_EQ(run.status.code, 4);
}

TEST(RunCaptured, BusyExecutableIsTriedAgain) {
  TempDir dir;
  const std::string path = write_script(dir, "kovd", "echo started\n");
  // Open for writing, as just after an install: starting it fails with ETXTBSY meanwhile.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto started = std::chrono::steady_clock::now();
  // The descriptor stays open for the whole call, so each attempt meets the same error and the
  // last one is reported.
  expect_error([&] { run_captured(path, {}); }, {"Text file busy (os error 26)"});
  // Ten retries 25 ms apart before giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(240));

  // Closing after about 40 ms falls inside the retry window of roughly 250 ms, so an attempt after
  // that finds the file free and the run succeeds.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ::close(fd);
  });
  const CapturedRun run = run_captured(path, {});
  closer.join();
  EXPECT_EQ(run.stdout_bytes, "started\n");
}

TEST(RestartArguments, SocketOnlyWhenNotTheDefault) {
  const Environment env{{{"XDG_RUNTIME_DIR", "/run/user/7"}}};
  // All three spell the default socket, because comparison goes by path components: doubled
  // slashes, inner `.` and a trailing slash make no difference.
  for (const char* same : {"/run/user/7/kov-shell/kovd.sock", "/run/user/7//kov-shell/kovd.sock",
                           "/run/user/7/./kov-shell/kovd.sock/"}) {
    EXPECT_THAT(restart_arguments(same, env), ElementsAre("restart")) << same;
  }
  EXPECT_THAT(restart_arguments("/tmp/kov-shell/kovd.sock", env),
              ElementsAre("restart", "--socket", "/tmp/kov-shell/kovd.sock"));
  // `..` is not folded away, since behind a symbolic link it may lead elsewhere. The path
  // therefore counts as different and is passed on exactly as given.
  EXPECT_THAT(restart_arguments("/run/user/7/kov-shell/../kov-shell/kovd.sock", env),
              ElementsAre("restart", "--socket", "/run/user/7/kov-shell/../kov-shell/kovd.sock"));
}

// A leading `.` is kept while later ones are dropped, so `./kovd` stays distinct from the bare
// name `kovd`, which is looked up in the search path.
TEST(PathComponents, AsAPathWalkSeesThem) {
  EXPECT_THAT(path_components("kovd"), ElementsAre("kovd"));
  EXPECT_THAT(path_components("./kovd"), ElementsAre(".", "kovd"));
  EXPECT_THAT(path_components("/a//b/./c/"), ElementsAre("/", "a", "b", "c"));
  EXPECT_THAT(path_components("a/.."), ElementsAre("a", ".."));
  EXPECT_THAT(path_components(""), ElementsAre());
}

}  // namespace
}  // namespace kov::client
