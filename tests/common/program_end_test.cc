#include "common/program_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/process.h"

namespace kov::common {
namespace {

// Runs a helper process that marks a `sleep` child, then is ended by `signal_number`; returns
// the helper's wait status and the child's pid.
std::pair<int, pid_t> end_helper_with(int signal_number, bool mark, bool ignored = false) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t helper = ::fork();
  if (helper == 0) {
    if (ignored) ::signal(signal_number, SIG_IGN);
    end_children_with_program();
    Child child = spawn(Command{.program = "/bin/sleep", .args = {"30"}});
    if (mark) end_with_program(child.pid());
    const pid_t pid = child.pid();
    if (::write(fds[1], &pid, sizeof pid) != sizeof pid) ::_exit(100);
    ::raise(signal_number);
    ::_exit(101);  // reached only when the signal is ignored
  }
  ::close(fds[1]);
  pid_t child = -1;
  if (::read(fds[0], &child, sizeof child) != sizeof child) child = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(helper, &status, 0);
  return {status, child};
}

// Whether the process still runs (a child the helper left behind is adopted, not reaped by us).
bool alive(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    ::usleep(10000);
  }
  return true;
}

TEST(ProgramEnd, MarkedChildrenAreEndedBeforeTheSignalEndsTheProgram) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    const auto [status, child] = end_helper_with(signal_number, true);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(alive(child)) << signal_number;
  }
}

TEST(ProgramEnd, UnmarkedChildrenAreLeftAlone) {
  const auto [status, child] = end_helper_with(SIGTERM, false);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(alive(child));
  ::kill(child, SIGKILL);
}

TEST(ProgramEnd, ASignalTheProgramWasStartedWithIgnoredStaysIgnored) {
  // As under `nohup`: the hang-up neither ends the program nor its children.
  const auto [status, child] = end_helper_with(SIGHUP, true, true);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_TRUE(alive(child));
  ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace kov::common
