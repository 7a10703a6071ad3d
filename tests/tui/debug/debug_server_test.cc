#include "tui/debug/debug_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/logging.h"
#include "tests/common/count_of.h"
#include "tests/tui/program/temp_dir.h"
#include "tui/debug/frame_capture.h"
#include "tui/term/buffer.h"

namespace kov::tui::debug {
namespace {

using term::KeyCode;
using term::KeyEvent;
using term::KeyModifiers;

// The runtime on its own thread, as in kov-tui.
class Runtime {
 public:
  Runtime() : work_(io_.get_executor()), thread_([this] { io_.run(); }) {}
  ~Runtime() {
    work_.reset();
    io_.stop();
    thread_.join();
  }
  asio::any_io_executor executor() { return io_.get_executor(); }

  // Runs `f` on the runtime's thread and waits for it.
  template <class F>
  auto run(F f) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    asio::post(io_, [&task] { task(); });
    return result.get();
  }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

// A client of the socket with plain blocking calls and a deadline on reads.
class Peer {
 public:
  explicit Peer(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Peer() { ::close(fd_); }
  bool connected() const { return connected_; }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The next line without "\n"; "<eof>" at the end, "<timeout>" when nothing came in time.
  std::string line(int timeout_ms = 2000) {
    for (;;) {
      const auto lf = buffer_.find('\n');
      if (lf != std::string::npos) {
        std::string out = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        return out;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0) return "<timeout>";
      char chunk[65536];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return "<eof>";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  std::string ask(const std::string& request, int timeout_ms = 2000) {
    send(request + "\n");
    return line(timeout_ms);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

class KeyLog {
 public:
  KeySink sink() {
    return [this](const KeyEvent& key) {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      keys_.push_back(key);
      return true;
    };
  }
  std::vector<KeyEvent> keys() {
    std::lock_guard lock(mutex_);
    return keys_;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  std::mutex mutex_;
  std::vector<KeyEvent> keys_;
  bool closed_ = false;
};

// Starts a server that runs until `kept` goes; the error chain joined by " / " when it fails.
std::string start_error(Runtime& runtime, const std::string& path,
                        std::vector<DebugServerHandle>& kept) {
  try {
    kept.push_back(runtime.run([&] {
      return start_debug_server(runtime.executor(), path, new_debug_snapshot(), KeySink{});
    }));
  } catch (const common::Error& e) {
    std::string chain;
    for (const auto& m : e.messages()) chain += (chain.empty() ? "" : " / ") + m;
    return chain;
  }
  return "started";
}

class DebugServerTest : public ::testing::Test {
 protected:
  void start() {
    handle_.emplace(runtime_.run(
        [&] { return start_debug_server(runtime_.executor(), path_, snapshot_, keys_.sink()); }));
  }
  void draw(const std::string& text, term::Style style = {}) {
    term::Buffer buffer(term::Rect{0, 0, 10, 2});
    buffer.set_string(0, 0, text, style);
    capture_frame(buffer, *snapshot_);
  }

  testing::TempDir dir_;
  std::string path_ = dir_.path() / "a" / "b" / "debug.sock";
  std::shared_ptr<TuiDebugSnapshot> snapshot_ = new_debug_snapshot();
  KeyLog keys_;
  Runtime runtime_;
  std::optional<DebugServerHandle> handle_;
};

TEST_F(DebugServerTest, SocketFileAndParents) {
  start();
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir_.path() / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir_.path() / "a" / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DebugServerTest, WhatIsAlreadyAtThePath) {
  std::vector<DebugServerHandle> kept;
  // A socket left by an earlier run is replaced.
  const std::string stale = dir_.path() / "stale.sock";
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  EXPECT_EQ(start_error(runtime_, stale, kept), "started");
  EXPECT_TRUE(Peer(stale).connected());

  // A socket that answers is in use.
  EXPECT_EQ(start_error(runtime_, stale, kept),
            "remove stale debug socket " + stale + " / the socket is in use by a running process");

  // Anything else stays where it is.
  const std::string file = dir_.path() / "file";
  std::ofstream(file) << "keep";
  EXPECT_EQ(start_error(runtime_, file, kept),
            "remove stale debug socket " + file + " / the path exists and is not a socket");
  std::ifstream in(file);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");

  const std::string long_path = dir_.path() / std::string(108, 'x');
  EXPECT_EQ(start_error(runtime_, long_path, kept),
            "bind debug socket " + long_path + " / path must be shorter than SUN_LEN");

  const std::string blocked = file + "/sub/debug.sock";
  EXPECT_EQ(start_error(runtime_, blocked, kept),
            "create debug socket parent " + file + "/sub / Not a directory (os error 20)");
}

TEST_F(DebugServerTest, RequestsAndReplies) {
  start();
  Peer peer(path_);
  ASSERT_TRUE(peer.connected());
  EXPECT_EQ(
      peer.ask(R"({"id":3,"command":"capture"})"),
      R"({"id":3,"err":{"code":"UNAVAILABLE","message":"no rendered frame is available yet"}})");
  EXPECT_EQ(
      peer.ask(R"({"id":4,"command":"state"})"),
      R"({"id":4,"ok":{"state":{"mode":"JOB","focus":"input","input":"","sidebar_visible":false,"connected":false,"job_count":0,"cron_count":0,"active_display_tab":null,"display_tab_labels":[],"fg_active":false,"should_quit":false,"terminal_width":0,"terminal_height":0}}})");
  EXPECT_EQ(
      peer.ask("hello"),
      R"({"id":0,"err":{"code":"INVALID_REQUEST","message":"invalid JSON request: expected value at line 1 column 1"}})");
  peer.send("\n   \n\r\n");
  draw("hi", term::fg(term::Color::Red));
  EXPECT_EQ(
      peer.ask(R"({"id":5,"command":"capture","styled":true})"
               "\r"),
      R"({"id":5,"ok":{"capture":{"text":"hi\n","width":10,"height":2,"styled":"\u001b[31mh\u001b[0m\u001b[31mi\u001b[0m\n"}}})");
  EXPECT_EQ(peer.ask(R"({"id":6,"command":"capture"})"),
            R"({"id":6,"ok":{"capture":{"text":"hi\n","width":10,"height":2}}})");

  snapshot_->poisoned = true;
  EXPECT_EQ(peer.ask(R"({"id":7,"command":"state"})"),
            R"({"id":7,"err":{"code":"INTERNAL","message":"debug snapshot lock poisoned"}})");
  EXPECT_EQ(peer.ask(R"({"id":8,"command":"capture"})"),
            R"({"id":8,"err":{"code":"UNAVAILABLE","message":"debug snapshot lock poisoned"}})");
}

// A line of 16 MiB is still read; one byte more is refused as soon as it has come (before its
// end), the rest of it is skipped, and the next line is served.
TEST_F(DebugServerTest, RequestLinesHaveABound) {
  start();
  Peer peer(path_);
  const std::string too_long =
      R"({"id":0,"err":{"code":"INVALID_REQUEST","message":"invalid JSON request: line longer than 16777216 bytes"}})";
  const std::string not_json =
      R"({"id":0,"err":{"code":"INVALID_REQUEST","message":"invalid JSON request: expected value at line 1 column 1"}})";
  const std::string bound(16 * 1024 * 1024, 'x');
  // A line of 16 MiB takes seconds under the thread sanitizer.
  const int wait_ms = 60'000;
  EXPECT_EQ(peer.ask(bound, wait_ms), not_json);
  EXPECT_EQ(peer.ask(bound + "x", wait_ms), too_long);
  peer.send(bound + "x");
  EXPECT_EQ(peer.line(wait_ms), too_long);
  peer.send(bound + "\r\n");
  EXPECT_EQ(peer.ask(R"({"id":2,"command":"write-chars","text":"y"})", wait_ms),
            R"({"id":2,"ok":{"ack":{}}})");
  EXPECT_EQ(keys_.keys().size(), 1u);
}

TEST_F(DebugServerTest, InjectedKeys) {
  start();
  Peer peer(path_);
  const std::string ack = R"({"id":1,"ok":{"ack":{}}})";
  EXPECT_EQ(peer.ask(R"({"id":1,"command":"send-keys","keys":["ctrl+c","bogus"]})"),
            R"({"id":1,"err":{"code":"INVALID_REQUEST","message":"unknown key `bogus`"}})");
  EXPECT_TRUE(keys_.keys().empty());
  EXPECT_EQ(peer.ask(R"({"id":1,"command":"send-keys","keys":[]})"), ack);
  EXPECT_EQ(peer.ask(R"({"id":1,"command":"send-keys","keys":["ctrl+c","Enter"]})"), ack);
  EXPECT_EQ(peer.ask(R"({"id":1,"command":"write-chars","text":"hé\n"})"), ack);
  EXPECT_EQ(peer.ask(R"({"id":1,"command":"write-chars","text":""})"), ack);
  EXPECT_EQ(keys_.keys(), (std::vector<KeyEvent>{
                              {KeyCode::character('c'), KeyModifiers::Ctrl},
                              {term::Key::Enter},
                              {KeyCode::character('h')},
                              {KeyCode::character(U'é')},
                              {KeyCode::character('\n')},
                          }));
  keys_.close();
  const std::string gone =
      R"({"id":2,"err":{"code":"UNAVAILABLE","message":"kov-tui event loop is not running"}})";
  EXPECT_EQ(peer.ask(R"({"id":2,"command":"send-keys","keys":["a"]})"), gone);
  EXPECT_EQ(peer.ask(R"({"id":2,"command":"write-chars","text":"a"})"), gone);
}

TEST_F(DebugServerTest, KeysGoOnTheApplicationEventChannel) {
  auto channel = common::unbounded_chan<AppEvent>();
  handle_.emplace(runtime_.run(
      [&] { return start_debug_server(runtime_.executor(), path_, snapshot_, channel.sender); }));
  Peer peer(path_);
  EXPECT_EQ(peer.ask(R"({"id":1,"command":"send-keys","keys":["tab"]})"),
            R"({"id":1,"ok":{"ack":{}}})");
  auto event = channel.receiver.try_recv();
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<app_event::Key>(*event));
  EXPECT_EQ(std::get<app_event::Key>(*event).key, KeyEvent{term::Key::Tab});

  { auto ended = std::move(channel.receiver); }
  EXPECT_EQ(
      peer.ask(R"({"id":2,"command":"write-chars","text":"x"})"),
      R"({"id":2,"err":{"code":"UNAVAILABLE","message":"kov-tui event loop is not running"}})");
}

TEST_F(DebugServerTest, SubscriptionFollowsTheText) {
  start();
  {
    Peer early(path_);
    EXPECT_EQ(early.ask(R"({"id":1,"command":"subscribe"})"), R"({"id":1,"ok":{"ack":{}}})");
    EXPECT_EQ(early.line(), "<eof>");  // no frame yet: the subscription ends
  }
  draw("one");
  Peer peer(path_);
  EXPECT_EQ(peer.ask(R"({"id":2,"command":"subscribe","styled":true})"),
            R"({"id":2,"ok":{"ack":{}}})");
  EXPECT_EQ(peer.line(),
            R"({"event":"frame","text":"one\n","width":10,"height":2,"styled":"one\n"})");
  EXPECT_EQ(peer.line(200), "<timeout>");    // unchanged screen, nothing more
  draw("one", term::fg(term::Color::Blue));  // colours alone send nothing
  EXPECT_EQ(peer.line(200), "<timeout>");

  // Another connection is served meanwhile.
  Peer other(path_);
  EXPECT_EQ(other.ask(R"({"id":3,"command":"capture"})"),
            R"({"id":3,"ok":{"capture":{"text":"one\n","width":10,"height":2}}})");

  draw("two");
  EXPECT_EQ(peer.line(),
            R"({"event":"frame","text":"two\n","width":10,"height":2,"styled":"two\n"})");
}

// The stream polls the snapshot 50 ms apart: frames drawn every 5 ms for 600 ms give at most one
// event a poll, however many frames were stored in between.
TEST_F(DebugServerTest, SubscriptionPollsFiftyMillisecondsApart) {
  start();
  draw("0");
  Peer peer(path_);
  EXPECT_EQ(peer.ask(R"({"id":1,"command":"subscribe"})"), R"({"id":1,"ok":{"ack":{}}})");
  EXPECT_NE(peer.line().find(R"("text":"0\n")"), std::string::npos);
  const auto start = std::chrono::steady_clock::now();
  int drawn = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600)) {
    draw(std::to_string(++drawn));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  int events = 0;
  while (peer.line(200) != "<timeout>") ++events;
  const auto polls = elapsed / std::chrono::milliseconds(50) + 1;
  EXPECT_GE(events, 1);
  EXPECT_LE(events, polls) << drawn << " frames drawn";
}

TEST_F(DebugServerTest, ShutdownStopsAcceptingOnly) {
  start();
  Peer served(path_);
  handle_->shut_down();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Peer(path_).connected());
  EXPECT_EQ(served.ask(R"({"id":1,"command":"send-keys","keys":[]})"),
            R"({"id":1,"ok":{"ack":{}}})");
  struct stat st {};
  EXPECT_EQ(::stat(path_.c_str(), &st), 0);  // the file stays

  // Dropping the handle ends the accepting just as well.
  const std::string second = dir_.path() / "second.sock";
  {
    auto handle = runtime_.run(
        [&] { return start_debug_server(runtime_.executor(), second, snapshot_, keys_.sink()); });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Peer(second).connected());
}

// At the open-file limit an accept fails until a descriptor is free again: accepting rests
// between tries instead of spinning, the warning is written once per such time, and the client
// waiting in the backlog is served as soon as the limit allows.
TEST_F(DebugServerTest, AtTheOpenFileLimitAcceptingRestsAndWarnsOnce) {
#if defined(__SANITIZE_ADDRESS__)
  // The undefined-behaviour checks read an object's type through a pipe, which cannot be made at
  // the limit: every virtual call on the accepting thread would then be reported as a fault.
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
  ::unsetenv("KOV_LOG");
  common::init_logging();
  start();
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // A connection made while the server cannot take one: its socket is the last descriptor the
  // limit allows.
  auto connect_at_the_limit = [&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    rlimit lowered = limit;
    lowered.rlim_cur = static_cast<rlim_t>(fd) + 1;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  // The reply line, or what came of it before the end ("" when the connection was dropped).
  auto ask = [](int fd, const std::string& request) {
    const std::string line = request + "\n";
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    std::string reply;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 5000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') reply.push_back(c);
    return reply;
  };

  for (int episode = 0; episode < 2; ++episode) {
    ::testing::internal::CaptureStderr();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const int fd = connect_at_the_limit();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(ask(fd, R"({"id":1,"command":"send-keys","keys":[]})"),
              R"({"id":1,"ok":{"ack":{}}})");
    ::close(fd);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(common::testing::count_of(log, "debug server accept failed"), 1u)
        << log.substr(0, 2000);
    EXPECT_NE(log.find("error=Too many open files (os error 24)"), std::string::npos) << log;
    const auto cpu_us = [](const rusage& u) {
      return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec +
             u.ru_stime.tv_usec;
    };
    EXPECT_LT(cpu_us(after) - cpu_us(before), 250000) << "the accept loop spun";
  }

  // A shutdown ends the rest at once: the waiting client is never served.
  ::testing::internal::CaptureStderr();
  const int fd = connect_at_the_limit();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  handle_->shut_down();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(ask(fd, R"({"id":2,"command":"send-keys","keys":[]})"), "");
  ::close(fd);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace kov::tui::debug
