// The run loop on a pseudo-terminal: the exact set-up and tear-down sequences in their order,
// the terminal's line settings given back, and the prompt history saved as lines are submitted.

#include "tui/program/run_app.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "common/error.h"
#include "tests/tui/program/file_facts.h"
#include "tests/tui/program/temp_dir.h"
#include "tui/term/sequences.h"

namespace kov::tui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::read_file;

// A pseudo-terminal whose output is collected by a thread of its own.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 120;
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    reader_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd pfd{master_, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0) continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  // The terminal side stays open: kov-tui's input thread is never joined and may still wait on
  // it; closing it would let the descriptor number be reused under that thread's feet. Each test
  // runs in a process of its own.
  ~Pty() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
  }

  int slave() const { return slave_; }
  // Closes this side's end: the terminal side's reads and writes fail from now on.
  void hang_up() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(std::exchange(master_, -1));
  }
  void type(std::string_view keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  // Waits until `text` is in the output at or after byte `from`.
  bool wait_for_output(std::string_view text, size_t from = 0) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
      if (output().find(text, from) != std::string::npos) return true;
    }
    return false;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

asio::awaitable<client::Connection> refused_attempt() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  throw common::Error("connection refused");
}

class RunAppOnPty : public ::testing::Test {
 protected:
  RunAppOnPty() : work_(asio::make_work_guard(runtime_)), io_([this] { runtime_.run(); }) {}
  ~RunAppOnPty() override {
    if (run_.joinable()) {  // a failed test: end the run by taking its terminal away
      pty.hang_up();
      run_.join();
    }
    work_.reset();
    runtime_.stop();
    io_.join();
  }

  // Starts run_app on a thread of its own, offline, with a connector that is always refused.
  void start() {
    run_ = std::thread([this] {
      try {
        run_app(runtime_,
                RunAppInputs{.connection = std::nullopt,
                             .profile_name = "local",
                             .session = std::nullopt,
                             .debug_socket = std::nullopt,
                             .connector = client::Connector(refused_attempt),
                             .restart_hook = std::nullopt,
                             .session_refresh = false},
                env, TerminalDescriptors{pty.slave(), pty.slave()});
      } catch (const common::Error& error) {
        failure = error;
      }
    });
  }
  void join() { run_.join(); }

  testing::TempDir dir;
  fs::path history_file = dir.path() / "data" / "kov-shell" / "input-history.json";
  client::Environment env{{{"XDG_DATA_HOME", (dir.path() / "data").string()}}};
  Pty pty;
  std::optional<common::Error> failure;

 private:
  asio::io_context runtime_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread io_;
  std::thread run_;
};

// Each of `pieces` found in `text` after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string_view>& pieces) {
  size_t pos = 0;
  for (std::string_view piece : pieces) {
    const size_t found = text.find(piece, pos);
    ASSERT_NE(found, std::string::npos)
        << ::testing::PrintToString(std::string(piece)) << " not found after byte " << pos;
    pos = found + piece.size();
  }
}

TEST_F(RunAppOnPty, TakesTheTerminalOverUntilItsInputFails) {
  start();
  ASSERT_TRUE(pty.wait_for_output("kovd:--")) << pty.output();
  termios raw{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  expect_in_order(pty.output(),
                  {term::kEnterAlternateScreen, term::kEnableBracketedPaste,
                   term::kPushKeyboardEnhancement, term::kEnableMouseCapture, "kovd:--"});

  // The other side goes away: reading the terminal fails, and so does giving the input modes
  // back, whose error then ends the run in place of the input error.
  ::testing::internal::CaptureStderr();
  pty.hang_up();
  join();
  // Neither raw mode nor the hidden cursor can be given back on a hung-up terminal: said on
  // standard error.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to restore terminal: Input/output error (os error 5)\n"
            "Failed to show the cursor: Input/output error (os error 5)\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->messages(), (std::vector<std::string>{"restore terminal input modes",
                                                           "Input/output error (os error 5)"}));
}

TEST_F(RunAppOnPty, TakesTheTerminalOverAndGivesItBackOnQuit) {
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  start();
  ASSERT_TRUE(pty.wait_for_output("kovd:--")) << pty.output();
  termios raw{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

  pty.type("echo one\r:quit\r");
  join();
  EXPECT_FALSE(failure) << failure->message();
  ASSERT_TRUE(pty.wait_for_output(term::kLeaveAlternateScreen));
  std::this_thread::sleep_for(50ms);  // what may follow it

  const std::string output = pty.output();
  expect_in_order(output, {term::kEnterAlternateScreen, term::kEnableBracketedPaste,
                           term::kPushKeyboardEnhancement, term::kEnableMouseCapture, "kovd:--",
                           term::kDisableMouseCapture, term::kDisableBracketedPaste,
                           term::kPopKeyboardEnhancement, term::kLeaveAlternateScreen});
  // Nothing but the cursor is written after the alternate screen is left.
  const std::string tail =
      output.substr(output.rfind(term::kLeaveAlternateScreen) + term::kLeaveAlternateScreen.size());
  EXPECT_TRUE(tail.empty() || tail == term::kShowCursor) << ::testing::PrintToString(tail);

  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);

  EXPECT_EQ(read_file(history_file), R"(["echo one",":quit"])");
  struct stat st {};
  ASSERT_EQ(::stat(history_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RunAppOnPty, LoadsTheHistoryForTheInputLine) {
  fs::create_directories(history_file.parent_path());
  std::ofstream(history_file) << R"(["first", "latest-entry"])";
  start();
  ASSERT_TRUE(pty.wait_for_output("kovd:--"));
  pty.type("\x1b[A");  // Up: the newest entry
  ASSERT_TRUE(pty.wait_for_output("latest-entry")) << pty.output();
  pty.type("\x1b[B:quit\r");
  join();
  EXPECT_FALSE(failure);
  EXPECT_EQ(read_file(history_file), R"(["first","latest-entry",":quit"])");
}

TEST_F(RunAppOnPty, MouseReportingFollowsTheApp) {
  start();
  ASSERT_TRUE(pty.wait_for_output("[mouse]"));
  // "[mouse]" on the status row: the rightmost 71 columns of 120 hold the buttons, and it is the
  // sixth, after 49 columns of labels and 5 spaces.
  const std::string click = "\x1b[<0;104;1M\x1b[<0;104;1m";
  pty.type(click);
  ASSERT_TRUE(pty.wait_for_output(term::kDisableMouseCapture));
  const size_t off = pty.output().find(term::kDisableMouseCapture);
  pty.type(click);
  ASSERT_TRUE(pty.wait_for_output(term::kEnableMouseCapture, off));
  pty.type(":quit\r");
  join();
  EXPECT_FALSE(failure);
  ASSERT_TRUE(pty.wait_for_output(term::kLeaveAlternateScreen));
  // On at the start; off and the status row saying so ("text" over "ui"); on again ("ui"); off
  // at the end.
  expect_in_order(pty.output(), {term::kEnableMouseCapture, "mouse:ui", term::kDisableMouseCapture,
                                 "text", term::kEnableMouseCapture, "ui",
                                 term::kDisableMouseCapture, term::kLeaveAlternateScreen});
}

}  // namespace
}  // namespace kov::tui
