/*
 * Starts real child processes, mainly through /bin/sh, and checks how their end is reported, what
 * they inherit, how their pipes carry data and how a failed start is told. A script goes through
 * sh into a Command, then to run_and_wait, or to spawn and a Child. Output is read to its end
 * before wait, so that a child cannot hang on a full pipe while the test waits for it.
 */
#include "common/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/error.h"

namespace kov::common {
namespace {

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, n);
  return out;
}

Command sh(std::string script) {
  Command c;
  c.program = "/bin/sh";
  c.args = {"-c", std::move(script)};
  return c;
}

TEST(Process, ExitCodesAndSignals) {
  EXPECT_EQ(run_and_wait(sh("exit 3")).code, 3);
  // $$ is the shell's own pid: it ends itself, which leaves a signal number and no exit code.
  auto killed = run_and_wait(sh("kill -TERM $$"));
  EXPECT_FALSE(killed.code);
  EXPECT_EQ(killed.signal, SIGTERM);
  EXPECT_EQ(describe_exit_status(killed), "signal: 15 (SIGTERM)");
}

TEST(Process, ChildGetsDefaultSigpipeAndEmptyMask) {
  ignore_sigpipe();
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  // Blocked and ignored signals both survive fork and exec, so the child would show them if spawn
  // did not reset them.
  pthread_sigmask(SIG_BLOCK, &block, nullptr);
  Command c = sh("grep -E '^(SigIgn|SigBlk)' /proc/self/status");
  c.out = StdioMode::Pipe;
  Child child = spawn(c);
  std::string out = read_all(child.stdout_fd);
  EXPECT_TRUE(child.wait().success());
  pthread_sigmask(SIG_UNBLOCK, &block, nullptr);
  auto mask_of = [&](const std::string& field) {
    // The field is followed by a colon, a tab and 16 hex digits: for SigIgn, 6 + 2 = 8 characters
    // are skipped.
    auto at = out.find(field + ":\t");
    EXPECT_NE(at, std::string::npos) << out;
    return std::stoull(out.substr(at + field.size() + 2, 16), nullptr, 16);
  };
  // Signal n is bit n - 1 of the mask: SIGPIPE, 13, is bit 12, or 0x1000.
  EXPECT_EQ(mask_of("SigIgn") & (1ull << (SIGPIPE - 1)), 0u) << out;
  EXPECT_EQ(mask_of("SigBlk"), 0u) << out;
}

TEST(Process, PipesAndEnvironment) {
  Command c = sh("read line; echo \"got $line $KOV_T\"; echo err >&2");
  c.in = StdioMode::Pipe;
  c.out = StdioMode::Pipe;
  c.err = StdioMode::Pipe;
  c.env_overrides = {{"KOV_T", "x y"}};
  Child child = spawn(c);
  ASSERT_EQ(::write(child.stdin_fd, "hi\n", 3), 3);
  ::close(child.stdin_fd);
  child.stdin_fd = -1;
  // stderr can wait until stdout is drained because the script writes just four bytes to it, which
  // the pipe holds.
  EXPECT_EQ(read_all(child.stdout_fd), "got hi x y\n");
  EXPECT_EQ(read_all(child.stderr_fd), "err\n");
  EXPECT_TRUE(child.wait().success());
}

TEST(Process, NoShellFallbackForNonExecutableScript) {
  // A file without a #! line and without exec permission must fail to start, not run via sh.
  auto dir = std::filesystem::temp_directory_path() / ("kov-proc-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto plain = dir / "plain";
  std::ofstream(plain) << "echo should-not-run\n";
  // The execute bit gets exec past its permission check, so the file's content decides.
  std::filesystem::permissions(plain, std::filesystem::perms::owner_all);
  Command c;
  c.program = plain.string();
  c.out = StdioMode::Pipe;
  // Executable but no interpreter line: exec fails with ENOEXEC and nothing is run.
  EXPECT_THROW(spawn(c), Error);
  Command missing;
  missing.program = (dir / "missing").string();
  try {
    spawn(missing);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "No such file or directory (os error 2)");
  }
  std::filesystem::remove_all(dir);
}

TEST(Process, KillAndReap) {
  Command c = sh("sleep 30");
  Child child = spawn(c);
  child.kill_and_reap();
  EXPECT_FALSE(child.try_wait());  // already reaped: nothing more to collect
}

TEST(Process, TrySpawnReturnsTheRefusal) {
  Command missing;
  missing.program = "/nonexistent/kov-no-such-program";
  auto started = try_spawn(missing);
  ASSERT_TRUE(std::holds_alternative<int>(started));
  EXPECT_EQ(std::get<int>(started), ENOENT);

  auto ran = try_spawn(sh("exit 4"));
  ASSERT_TRUE(std::holds_alternative<Child>(ran));
  EXPECT_EQ(std::get<Child>(ran).wait().code, 4);
}

TEST(Process, RefusesNulBytesInsteadOfTruncating) {
  const std::string with_nul("a\0b", 3);
  Command arg = sh("exit 0");
  arg.args.push_back(with_nul);
  Command env = sh("exit 0");
  env.env_overrides = {{"KOV_T", with_nul}};
  Command program;
  // The explicit length, 9 + 1 + 1, keeps the NUL and the x; cut at the NUL, the name would be
  // that of a real program.
  program.program = std::string("/bin/true\0x", 11);
  for (const Command& c : {arg, env, program}) {
    auto result = try_spawn(c);
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_EQ(std::get<int>(result), EINVAL);
  }
}

}  // namespace
}  // namespace kov::common
