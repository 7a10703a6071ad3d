// Runs a program that takes the terminal over under a pseudo-terminal and checks the exact bytes
// it writes on the way in and out, and that the terminal's attributes are given back, also when
// the program dies on an exception or a segmentation fault, also one inside the emulator library
// (a bad access or a stack overflow there).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "tui/term/input_reader.h"
#include "tui/term/sequences.h"
#include "tui/term/terminal.h"

namespace kov::tui::term {
namespace {

// Under a sanitizer its own SIGSEGV handler (the one ours passes the fault on to) reports the
// fault, in colour, and exits instead of dying by the signal.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct ChildRun {
  std::string output;
  int status = 0;
  termios after{};
};

// Runs the child with the pseudo-terminal as its standard input, output and error; with
// `output_to_pipe`, its standard output is a pipe instead (and `output` is what the pipe got).
ChildRun run_child(const char* mode, bool output_to_pipe = false) {
  int out_pipe[2] = {-1, -1};
  if (output_to_pipe) {
    EXPECT_EQ(pipe(out_pipe), 0);
  }
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 20;
  ws.ws_row = 4;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  pid_t pid = fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};  // signals that would write a core write none
    setrlimit(RLIMIT_CORE, &no_core);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(output_to_pipe ? out_pipe[1] : slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    execl(KOV_PTY_CHILD, KOV_PTY_CHILD, mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  ChildRun run;
  char buf[4096];
  if (output_to_pipe) close(out_pipe[1]);
  // The slave stays open here (its attributes are read at the end), so the master never reports
  // a hang-up: read until the child has ended and nothing more is buffered.
  bool ended = false;
  for (int waited = 0; waited < 10000; waited += 20) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, 20) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        run.output.append(buf, static_cast<size_t>(n));
        continue;
      }
    }
    if (ended) break;
    ended = waitpid(pid, &run.status, WNOHANG) == pid;
  }
  tcgetattr(slave, &run.after);
  if (output_to_pipe) {
    run.output.clear();
    ssize_t n;
    while ((n = read(out_pipe[0], buf, sizeof buf)) > 0) run.output.append(buf, size_t(n));
    close(out_pipe[0]);
  }
  close(master);
  close(slave);
  return run;
}

std::string setup_bytes(bool enhancement) {
  std::string s(kEnterAlternateScreen);
  s += kEnableBracketedPaste;
  if (enhancement) s += kPushKeyboardEnhancement;
  s += kEnableMouseCapture;
  s += "\x1b[1;1Hhi";
  s += kHideCursor;
  return s;
}

bool cooked(const termios& t) {
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

TEST(TerminalPty, SetUpAndTearDownBytes) {
  struct Case {
    const char* mode;
    bool enhancement;
  } cases[] = {{"normal", true}, {"no-enhancement", false}};
  for (const Case& c : cases) {
    ChildRun run = run_child(c.mode);
    std::string want = setup_bytes(c.enhancement);
    want += kDisableMouseCapture;
    want += kDisableBracketedPaste;
    if (c.enhancement) want += kPopKeyboardEnhancement;
    want += kLeaveAlternateScreen;
    want += kShowCursor;
    EXPECT_EQ(run.output, want) << c.mode;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << c.mode;
    EXPECT_TRUE(cooked(run.after)) << c.mode;
  }
}

TEST(TerminalPty, FaultsRestoreTheTerminalBeforeTheReport) {
  struct Case {
    const char* mode;
    int signal;
    std::string report;
  } cases[] = {{"exception", SIGABRT, "boom"},
               {"segv", SIGSEGV, ""},
               {"library-parameters", SIGSEGV, ""},
               {"library-stack", SIGSEGV, ""}};
  for (const Case& c : cases) {
    ChildRun run = run_child(c.mode);
    std::string want = setup_bytes(true);
    want += kDisableMouseCapture;
    want += kDisableBracketedPaste;
    want += kPopKeyboardEnhancement;
    want += kLeaveAlternateScreen;
    want += kShowCursor;
    EXPECT_EQ(run.output.substr(0, want.size()), want) << c.mode;
    // The fault report comes after the terminal was given back; nothing restores twice.
    std::string rest = run.output.substr(std::min(want.size(), run.output.size()));
    EXPECT_NE(rest.find(c.report), std::string::npos) << rest;
    if (kSanitized && c.signal == SIGSEGV) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0) << c.mode;
    } else {
      EXPECT_EQ(rest.find("\x1b["), std::string::npos) << rest;
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << c.mode;
    }
    EXPECT_TRUE(cooked(run.after)) << c.mode;
  }
}

std::string tear_down_bytes() {
  std::string s(kDisableMouseCapture);
  s += kDisableBracketedPaste;
  s += kPopKeyboardEnhancement;
  s += kLeaveAlternateScreen;
  s += kShowCursor;
  return s;
}

TEST(TerminalPty, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,  SIGTERM,      SIGPIPE,
                              SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,    SIGPROF,
                              SIGXCPU, SIGXFSZ, SIGPWR,   SIGSTKFLT,    SIGTRAP,
                              SIGSYS,  SIGIO,   SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  for (int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    ChildRun run = run_child(("signal:" + std::to_string(signal_number)).c_str());
    EXPECT_EQ(run.output, setup_bytes(true) + tear_down_bytes());
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal_number) << run.status;
    EXPECT_TRUE(cooked(run.after));
  }
}

// kov-tui ends its marked children (an ssh child) on every signal that ends it, with a handler
// installed before the terminal is taken: the terminal is still given back first.
TEST(TerminalPty, ASignalThatEndsTheChildrenFirstRestoresTheTerminalToo) {
  std::vector<int> signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN + 1};
  if (!kSanitized) signals.push_back(SIGSEGV);
  for (int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    ChildRun run = run_child(("children-signal:" + std::to_string(signal_number)).c_str());
    EXPECT_EQ(run.output, setup_bytes(true) + tear_down_bytes());
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal_number) << run.status;
    EXPECT_TRUE(cooked(run.after));
  }
}

TEST(TerminalPty, ASignalTheProgramIgnoresLeavesItRunning) {
  for (int signal_number : {SIGUSR1, SIGTERM, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal_number));
    ChildRun run = run_child(("ignored-signal:" + std::to_string(signal_number)).c_str());
    // The program goes on and ends normally, giving the terminal back once.
    EXPECT_EQ(run.output, setup_bytes(true) + tear_down_bytes());
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(cooked(run.after));
  }
}

// What the master side has received so far.
std::string drain(int master) {
  std::string out;
  char buf[4096];
  pollfd pfd{master, POLLIN, 0};
  while (poll(&pfd, 1, 50) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(TerminalPty, AttributesGoBackToTheInputTerminalWhenOutputIsElsewhere) {
  ChildRun run = run_child("segv", true);
  EXPECT_EQ(run.output.substr(0, 8), std::string(kEnterAlternateScreen));
  EXPECT_NE(run.output.find(std::string(kLeaveAlternateScreen) + std::string(kShowCursor)),
            std::string::npos);
  EXPECT_TRUE(cooked(run.after));
}

TEST(Terminal, DrawsOnlyChangesRedrawsAllOnResizeAndPlacesTheCursor) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 6;
  ws.ws_row = 2;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  {
    Terminal terminal(slave, slave);
    EXPECT_EQ(drain(master), std::string(kEnterAlternateScreen));
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));

    auto text = [](const char* s) {
      return [s](Frame& f) { f.buffer().set_string(0, 0, s, Style{}); };
    };
    terminal.draw(text("ab"));
    EXPECT_EQ(drain(master), "\x1b[1;1Hab\x1b[?25l");
    terminal.draw(text("ab"));
    EXPECT_EQ(drain(master), "");
    terminal.draw([](Frame& f) {
      f.buffer().set_string(0, 0, "ac", Style{});
      f.set_cursor(Position{3, 1});
    });
    EXPECT_EQ(drain(master), "\x1b[1;2Hc\x1b[2;4H\x1b[?25h");

    ws.ws_col = 4;
    ioctl(slave, TIOCSWINSZ, &ws);
    terminal.draw(text("ac"));
    EXPECT_EQ(drain(master), "\x1b[2J\x1b[1;1Hac\x1b[?25l");
    EXPECT_EQ(terminal.size(), (Rect{0, 0, 4, 2}));
  }
  // Given back when dropped: attributes, alternate screen, cursor.
  EXPECT_EQ(drain(master), std::string(kLeaveAlternateScreen) + std::string(kShowCursor));
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_TRUE(after.c_lflag & ICANON);
  close(master);
  close(slave);
}

// For a stop of the process the terminal is given back for a while and then taken again; the
// screen it finds then is not the one it drew, so the next frame is drawn whole.
TEST(Terminal, SuspendGivesTheTerminalBackAndResumeRepaintsEverything) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 6;
  ws.ws_row = 2;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  auto raw = [&] {
    termios t{};
    tcgetattr(slave, &t);
    return !(t.c_lflag & (ICANON | ECHO));
  };
  {
    Terminal terminal(slave, slave);
    auto text = [](Frame& f) { f.buffer().set_string(0, 0, "ab", Style{}); };
    terminal.draw(text);
    drain(master);

    terminal.suspend();
    EXPECT_EQ(drain(master), std::string(kLeaveAlternateScreen) + std::string(kShowCursor));
    EXPECT_FALSE(raw());

    terminal.resume();
    EXPECT_EQ(drain(master), std::string(kEnterAlternateScreen));
    EXPECT_TRUE(raw());
    terminal.draw(text);
    EXPECT_EQ(drain(master), "\x1b[2J\x1b[1;1Hab\x1b[?25l");
    terminal.draw(text);
    EXPECT_EQ(drain(master), "");

    // Once restored for good, neither does anything.
    terminal.restore();
    drain(master);
    terminal.resume();
    terminal.suspend();
    EXPECT_EQ(drain(master), "");
    EXPECT_FALSE(raw());
  }
  close(master);
  close(slave);
}

TEST(Terminal, FailedInitialisationLeavesNothingSwitchedOn) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // not a terminal
  try {
    Terminal terminal(fds[0], fds[1]);
    ADD_FAILURE() << "a pipe was taken for a terminal";
  } catch (const common::Error& e) {
    ASSERT_EQ(e.messages().size(), 2u);
    EXPECT_EQ(e.messages()[0], "failed to initialize terminal");
  }
  close(fds[1]);
  char b;
  EXPECT_EQ(read(fds[0], &b, 1), 0);  // nothing was written
  close(fds[0]);
}

// A pseudo-terminal pair with the terminal side in raw mode, as the input thread reads it.
bool open_raw_pty(int& master, int& slave, const winsize* size = nullptr) {
  if (openpty(&master, &slave, nullptr, nullptr, size) != 0) return false;
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  return true;
}

TEST(InputReader, ReadsKeysPasteAndResizeFromATerminal) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 24;
  ASSERT_TRUE(open_raw_pty(master, slave, &ws));
  {
    InputReader reader(slave);
    EXPECT_FALSE(reader.poll(std::chrono::milliseconds(10)));

    std::string bytes = "a\x1b[200~pasted\x1b[201~\x1b[1;5A\x1b";
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    std::vector<Event> got;
    for (int i = 0; i < 50 && got.size() < 4; ++i) {
      if (!reader.poll(std::chrono::milliseconds(100))) continue;
      if (auto e = reader.read()) got.push_back(*e);
    }
    std::vector<Event> want = {
        KeyEvent{KeyCode::character('a')}, PasteEvent{"pasted"},
        KeyEvent{Key::Up, KeyModifiers::Ctrl},
        KeyEvent{Key::Esc},  // the lone ESC, once no more bytes came
    };
    EXPECT_EQ(got, want);

    ws.ws_col = 132;
    ws.ws_row = 40;
    ioctl(slave, TIOCSWINSZ, &ws);
    kill(getpid(), SIGWINCH);
    ASSERT_TRUE(reader.poll(std::chrono::milliseconds(1000)));
    EXPECT_EQ(reader.read(), std::optional<Event>(ResizeEvent{132, 40}));
  }
  // The terminal hung up: reading fails instead of spinning.
  InputReader reader(slave);
  close(master);
  ASSERT_TRUE(reader.poll(std::chrono::milliseconds(1000)));
  EXPECT_THROW(reader.read(), std::exception);
  close(slave);
}

}  // namespace
}  // namespace kov::tui::term

namespace kov::tui::term {
namespace {

// What a terminal sends for a paste never comes out as keys, however long it pauses and however
// big it is: a pause longer than any wait of the reader, and a paste past its 16 MiB cap, each
// followed by lines that would run as commands if they were typed. Only the end marker ends the
// paste; the keys after it are keys again (Ctrl+D ends the loop).
TEST(RunTerminalInput, APasteIsNeverTypedWhateverItsPausesOrSize) {
  int master = -1, slave = -1;
  ASSERT_TRUE(open_raw_pty(master, slave));
  InputReader reader(slave);
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Event> got;
  const KeyEvent ctrl_d{KeyCode::character('d'), KeyModifiers::Ctrl};
  std::thread loop([&] {
    run_terminal_input(
        reader,
        [&](Event&& e) {
          std::lock_guard lock(mutex);
          const bool quit = e == Event(ctrl_d);
          got.push_back(std::move(e));
          arrived.notify_all();
          return !quit;
        },
        [](std::string) {});
  });
  auto type = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  };
  auto events = [&] {
    std::lock_guard lock(mutex);
    return got;
  };

  type("\x1b[200~echo first-half");
  std::this_thread::sleep_for(std::chrono::milliseconds(2600));
  type("\recho SECOND-HALF-RAN\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(events().empty());
  type("\x1b[201~");

  constexpr size_t kMax = InputDecoder::kMaxPaste;
  type("\x1b[200~");
  type(std::string(kMax, 'p'));
  type("\recho INJECTED\r\x04");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(events().size(), 1u);
  type("\x1b[201~\x04");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(60), [&] { return got.size() >= 3; }));
  }
  loop.join();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], Event(PasteEvent{"echo first-half\recho SECOND-HALF-RAN\r"}));
  const auto* big = std::get_if<PasteEvent>(&got[1]);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->text.size(), kMax);
  EXPECT_EQ(big->text.find_first_not_of('p'), std::string::npos);
  EXPECT_EQ(got[2], Event(ctrl_d));
  close(master);
  close(slave);
}

TEST(RunTerminalInput, DeliversEventsDropsFocusAndEndsOnAFailureOrWhenNobodyListens) {
  int master = -1, slave = -1;
  ASSERT_TRUE(open_raw_pty(master, slave));
  std::string bytes = "\x1b[Ia\x1b[Ob";
  ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  std::vector<Event> got;
  std::vector<std::string> failures;
  {
    InputReader reader(slave);
    // The listener goes away after the second event: the loop ends there.
    run_terminal_input(
        reader,
        [&](Event&& e) {
          got.push_back(std::move(e));
          return got.size() < 2;
        },
        [&](std::string text) { failures.push_back(std::move(text)); });
  }
  EXPECT_EQ(got, (std::vector<Event>{KeyEvent{KeyCode::character('a')},
                                     KeyEvent{KeyCode::character('b')}}));
  EXPECT_TRUE(failures.empty());

  // The terminal hangs up: one failure, then the loop ends.
  got.clear();
  {
    InputReader reader(slave);
    close(master);
    run_terminal_input(
        reader,
        [&](Event&& e) {
          got.push_back(std::move(e));
          return true;
        },
        [&](std::string text) { failures.push_back(std::move(text)); });
  }
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("terminal event read failed: ", 0), 0u) << failures[0];
  close(slave);
}

}  // namespace
}  // namespace kov::tui::term
