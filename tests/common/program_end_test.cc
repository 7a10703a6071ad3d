#include "common/program_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/process.h"

namespace kov::common {
namespace {

// Under a sanitizer its own handlers of the faults stay (they report the fault).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void do_nothing(int) {}

// How the helper has the signal when it starts.
enum class Disposition { Default, Ignored, Handled };

// Runs a helper process that marks a `sleep` child, then is ended by `signal_number`; returns
// the helper's wait status and the child's pid.
std::pair<int, pid_t> end_helper_with(int signal_number, bool mark,
                                      Disposition disposition = Disposition::Default) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t helper = ::fork();
  if (helper == 0) {
    const rlimit no_core{0, 0};  // the signals that would write a core write none
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (disposition == Disposition::Ignored) ::signal(signal_number, SIG_IGN);
    if (disposition == Disposition::Handled) ::signal(signal_number, do_nothing);
    end_children_with_program();
    Child child = spawn(Command{.program = "/bin/sleep", .args = {"30"}});
    if (mark) end_with_program(child.pid());
    const pid_t pid = child.pid();
    if (::write(fds[1], &pid, sizeof pid) != sizeof pid) ::_exit(100);
    ::raise(signal_number);
    ::_exit(101);  // reached only when the signal is ignored or handled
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

// Every signal that ends the program ends the marked children first: the ones a user sends, the
// timers', the real-time ones, and the faults.
TEST(ProgramEnd, MarkedChildrenAreEndedBeforeTheSignalEndsTheProgram) {
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,   SIGQUIT,      SIGUSR1,
                              SIGUSR2, SIGALRM, SIGPWR,   SIGVTALRM,    SIGXCPU,
                              SIGSYS,  SIGABRT, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX};
  if (!kSanitized) signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE});
  for (int signal_number : signals) {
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

// As under `nohup`: the hang-up neither ends the program nor its children; nor does a signal
// the program handles itself.
TEST(ProgramEnd, ASignalTheProgramIgnoresOrHandlesStaysSo) {
  struct Case {
    int signal_number;
    Disposition disposition;
  } cases[] = {{SIGHUP, Disposition::Ignored},
               {SIGUSR1, Disposition::Handled},
               {SIGALRM, Disposition::Handled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    const auto [status, child] = end_helper_with(c.signal_number, true, c.disposition);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_TRUE(alive(child));
    ::kill(child, SIGKILL);
  }
}

}  // namespace
}  // namespace kov::common
