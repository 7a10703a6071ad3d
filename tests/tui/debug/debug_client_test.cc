/*
 * Runs the debug client against a one-shot socket server and compares the request it sends, the
 * text it prints and the errors it raises. Each served case starts a FakeServer with a canned
 * reply, then run_client drives the client's coroutine to its end with standard output redirected
 * to a file. The server answers on its own thread, because the client blocks the test's thread
 * while it runs. The request may be read only through request(), which waits for that thread.
 */
#include "tui/debug/debug_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "tests/tui/program/temp_dir.h"

namespace kov::tui::debug {
namespace {

using Body = TuiDebugRequestBody;

// A debug socket served by a thread: it takes one connection, reads the request line, writes
// `reply` and closes.
class FakeServer {
 public:
  // The socket is already listening when the constructor returns, so a client can connect at once,
  // even before the thread reaches accept. The address is zeroed and one byte less than its size
  // is copied, which keeps the path terminated.
  FakeServer(const std::string& path, std::string reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 1) != 0) {
      throw std::runtime_error("cannot listen");
    }
    // Started last, because the thread uses the descriptor and the reply right away.
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeServer() {
    // The thread has to end before its listening descriptor is closed. It waits in accept until a
    // client connects, so a test that creates a server must also connect to it.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  const std::string& request() {
    // Joining makes the request complete and its reading free of a race with the thread. The
    // joinable check lets the destructor, or a second call, come afterwards.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void serve() {
    const int conn = ::accept(fd_, nullptr, nullptr);
    if (conn < 0) return;
    // Reading byte by byte stops exactly at the line end, which is not stored, so the expected
    // requests have no "\n".
    char c;
    while (::read(conn, &c, 1) == 1 && c != '\n') request_ += c;
    std::string_view rest = reply_;
    // A write may take only part of a long reply, so the rest is offered again until nothing is
    // left or a write fails.
    while (!rest.empty()) {
      const ssize_t n = ::write(conn, rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(conn);
  }

  int fd_ = -1;
  std::string reply_;
  std::string request_;
  std::thread thread_;
};

struct Outcome {
  std::string out;
  std::vector<std::string> error;  // the chain, outermost first; empty on success
};

// Runs the client with standard output sent to a file.
Outcome run_client(const std::string& path, const Body& body, const testing::TempDir& dir) {
  const std::string out_path = dir.path() / "stdout";
  const int file = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Keeps the real standard output so that it can be put back. The swap is made on the descriptor
  // itself, so it catches the client's output whichever way it is written.
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  std::exception_ptr failure;
  {
    asio::io_context io(1);
    // The failure is only stored here and looked at once standard output is restored; until then,
    // anything the test reported there would land in the file.
    asio::co_spawn(io, run_debug_client(path, body), [&](std::exception_ptr e) { failure = e; });
    // Returns when the coroutine has finished, as the context then has no work left.
    io.run();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  Outcome outcome;
  std::ifstream in(out_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  outcome.out = text.str();
  if (failure) {
    try {
      // Only the project's own error type becomes part of the outcome. Any other exception leaves
      // this function and fails the test.
      std::rethrow_exception(failure);
    } catch (const common::Error& e) {
      outcome.error = e.messages();
    }
  }
  return outcome;
}

TEST(DebugClient, PrintsWhatTheServerSends) {
  // The field "extra" is unknown to the client and must be ignored: it is missing from the
  // expected output. The input holds a quote, a control character and a line end, which have to be
  // escaped again when printed.
  const std::string state_reply =
      R"({"id":1,"ok":{"state":{"mode":"JOB","focus":"input","input":"a\"\u0001\n","sidebar_visible":true,"connected":false,"job_count":2,"cron_count":0,"active_display_tab":null,"display_tab_labels":[],"fg_active":false,"should_quit":false,"terminal_width":120,"terminal_height":40,"extra":1}}})";
  const std::string tabs_reply =
      R"({"id":1,"ok":{"state":{"mode":"CRON","focus":"main","input":"","sidebar_visible":false,"connected":true,"job_count":0,"cron_count":1,"active_display_tab":1,"display_tab_labels":[" stdout J1  × "," record 2  × "],"fg_active":true,"should_quit":true,"terminal_width":80,"terminal_height":24}}})";
  // Plain text is printed with a line end added, styled text exactly as it came, and a styled
  // request without styled text falls back to the plain text. That gives "S1two\nS3" for three
  // styled frames, the second of them unstyled. The reply's id is not compared with the request's,
  // blank lines are skipped, a last line needs no line end, and a subscription accepts a state
  // reply as its acknowledgement and an event of another name as a frame.
  struct Case {
    const char* name;
    Body body;
    std::string reply;
    std::string request;
    std::string out;
  } cases[] = {
      {"capture",
       {Body::Capture{false}},
       R"({"id":1,"ok":{"capture":{"text":"a\nb","width":2,"height":2,"styled":"S"}}})"
       "\n",
       R"({"id":1,"command":"capture","styled":false})",
       "a\nb\n"},
      {"styled capture",
       {Body::Capture{true}},
       R"({"id":1,"ok":{"capture":{"text":"a\nb","width":2,"height":2,"styled":"\u001b[1mS"}}})",
       R"({"id":1,"command":"capture","styled":true})",
       "\x1b[1mS"},
      {"styled capture without styled text",
       {Body::Capture{true}},
       R"({"id":7,"ok":{"capture":{"text":"plain","width":5,"height":1}}})"
       "\r\n",
       R"({"id":1,"command":"capture","styled":true})",
       "plain"},
      {"send-keys",
       {Body::SendKeys{{"ctrl+c", "enter"}}},
       R"({"id":1,"ok":{"ack":{}}})"
       "\n",
       R"({"id":1,"command":"send-keys","keys":["ctrl+c","enter"]})",
       ""},
      {"write-chars",
       {Body::WriteChars{"hello world"}},
       R"({"id":1,"ok":{"ack":{}}})"
       "\n",
       R"({"id":1,"command":"write-chars","text":"hello world"})",
       ""},
      {"state",
       {Body::State{}},
       state_reply + "\n",
       R"({"id":1,"command":"state"})",
       "{\n  \"mode\": \"JOB\",\n  \"focus\": \"input\",\n  \"input\": \"a\\\"\\u0001\\n\",\n"
       "  \"sidebar_visible\": true,\n  \"connected\": false,\n  \"job_count\": 2,\n"
       "  \"cron_count\": 0,\n  \"active_display_tab\": null,\n  \"display_tab_labels\": [],\n"
       "  \"fg_active\": false,\n  \"should_quit\": false,\n  \"terminal_width\": 120,\n"
       "  \"terminal_height\": 40\n}\n"},
      {"state with tabs",
       {Body::State{}},
       tabs_reply,
       R"({"id":1,"command":"state"})",
       "{\n  \"mode\": \"CRON\",\n  \"focus\": \"main\",\n  \"input\": \"\",\n"
       "  \"sidebar_visible\": false,\n  \"connected\": true,\n  \"job_count\": 0,\n"
       "  \"cron_count\": 1,\n  \"active_display_tab\": 1,\n  \"display_tab_labels\": [\n"
       "    \" stdout J1  × \",\n    \" record 2  × \"\n  ],\n"
       "  \"fg_active\": true,\n  \"should_quit\": true,\n  \"terminal_width\": 80,\n"
       "  \"terminal_height\": 24\n}\n"},
      {"subscribe",
       {Body::Subscribe{false}},
       "\n  \n"
       R"({"id":1,"ok":{"ack":{}}})"
       "\n"
       R"({"event":"frame","text":"one","width":3,"height":1,"styled":"S1"})"
       "\n"
       "   \n"
       R"({"event":"other","text":"two\nlines","width":5,"height":2})"
       "\n",
       R"({"id":1,"command":"subscribe","styled":false})",
       "one\ntwo\nlines\n"},
      {"styled subscribe",
       {Body::Subscribe{true}},
       R"({"id":1,"ok":{"state":{"mode":"JOB","focus":"input","input":"","sidebar_visible":true,"connected":false,"job_count":0,"cron_count":0,"display_tab_labels":[],"fg_active":false,"should_quit":false,"terminal_width":1,"terminal_height":1}}})"
       "\n"
       R"({"event":"frame","text":"one","width":3,"height":1,"styled":"S1"})"
       "\n"
       R"({"event":"frame","text":"two","width":3,"height":1})"
       "\n"
       R"({"event":"frame","text":"three","width":5,"height":1,"styled":"S3"})",
       R"({"id":1,"command":"subscribe","styled":true})",
       "S1two\nS3"},
      {"subscribe ended after the acknowledgement",
       {Body::Subscribe{false}},
       R"({"id":1,"ok":{"ack":{}}})"
       "\n",
       R"({"id":1,"command":"subscribe","styled":false})",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the server, so the directory outlives the server that has its socket in it.
    testing::TempDir dir;
    const std::string path = dir.path() / "debug.sock";
    FakeServer server(path, c.reply);
    const Outcome outcome = run_client(path, c.body, dir);
    EXPECT_EQ(outcome.error, std::vector<std::string>{});
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(server.request(), c.request);
  }
}

// The reply line is over 100000 bytes long, so the client has to put it together from several
// reads. The width and height do not match the text, which shows that the text is printed without
// regard to them.
TEST(DebugClient, LinesLongerThanTheReadBuffer) {
  const std::string text(100000, 'a');
  testing::TempDir dir;
  const std::string path = dir.path() / "debug.sock";
  FakeServer server(path, R"({"id":1,"ok":{"capture":{"text":")" + text +
                              R"(","width":2,"height":2}}})"
                              "\n");
  const Outcome outcome = run_client(path, {Body::Capture{false}}, dir);
  EXPECT_EQ(outcome.error, std::vector<std::string>{});
  EXPECT_EQ(outcome.out, text + "\n");
}

// An error is a chain of messages, with the step that failed first and its cause after it. An
// error reply from the server has no outer step and stands alone. Columns count from 1: {"id":1}
// is rejected at column 8, its closing brace, and the bad frame at column 53, the closing quote of
// "id". Frames thus refuse unknown fields, while a state reply tolerates them.
TEST(DebugClient, Failures) {
  using Chain = std::vector<std::string>;
  struct Case {
    const char* name;
    Body body;
    std::string reply;
    Chain error;
    // Empty by default, since most failures come before anything is printed. The bad frame case
    // sets it, because a frame printed before the failure stays printed.
    std::string out = "";
  } cases[] = {
      {"error reply",
       {Body::SendKeys{{"ctrl+"}}},
       R"({"id":1,"err":{"code":"INVALID_REQUEST","message":"invalid key token `ctrl+`: missing key after modifiers"}})"
       "\n",
       {"debug error [INVALID_REQUEST]: invalid key token `ctrl+`: missing key after modifiers"}},
      {"no reply",
       {Body::State{}},
       "",
       {"decode debug response", "EOF while parsing a value at line 1 column 0"}},
      {"not a reply",
       {Body::State{}},
       "{\"id\":1}\n",
       {"decode debug response",
        "data did not match any variant of untagged enum TuiDebugResponseBody at line 1 column 8"}},
      {"capture without a frame",
       {Body::Capture{false}},
       R"({"id":1,"err":{"code":"UNAVAILABLE","message":"no rendered frame is available yet"}})",
       {"debug error [UNAVAILABLE]: no rendered frame is available yet"}},
      {"reply not UTF-8",
       {Body::State{}},
       "\xff\n",
       {"read debug response", "stream did not contain valid UTF-8"}},
      {"subscribe closed at once",
       {Body::Subscribe{false}},
       " \n",
       {"debug subscribe ended before acknowledgement"}},
      {"subscribe refused",
       {Body::Subscribe{false}},
       R"({"id":0,"err":{"code":"INTERNAL","message":"m"}})"
       "\n",
       {"debug error [INTERNAL]: m"}},
      {"bad acknowledgement",
       {Body::Subscribe{false}},
       "ack\n",
       {"decode subscribe acknowledgement", "expected value at line 1 column 1"}},
      {"bad frame",
       {Body::Subscribe{false}},
       R"({"id":1,"ok":{"ack":{}}})"
       "\n"
       R"({"event":"frame","text":"kept","width":4,"height":1})"
       "\n"
       R"({"event":"frame","text":"x","width":1,"height":1,"id":1})"
       "\n",
       {"decode frame event",
        "unknown field `id`, expected one of `event`, `text`, `width`, `height`, `styled` at "
        "line 1 column 53"},
       "kept\n"},
      {"frame not UTF-8",
       {Body::Subscribe{false}},
       R"({"id":1,"ok":{"ack":{}}})"
       "\n\xc3\n",
       {"stream did not contain valid UTF-8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir.path() / "debug.sock";
    FakeServer server(path, c.reply);
    const Outcome outcome = run_client(path, c.body, dir);
    // The whole chain is compared, so a lost or additional outer message fails the case as well.
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.out, c.out);
  }
}

TEST(DebugClient, ConnectFailureNamesTheSocket) {
  testing::TempDir dir;
  // The directory exists but nothing was ever bound at this name, so connecting fails with error 2
  // and not with a refused connection. No server is created here, as its thread would wait for a
  // client that never comes.
  const std::string path = dir.path() / "absent.sock";
  const Outcome outcome = run_client(path, {Body::State{}}, dir);
  EXPECT_EQ(outcome.error, (std::vector<std::string>{"connect to debug socket " + path,
                                                     "No such file or directory (os error 2)"}));
}

}  // namespace
}  // namespace kov::tui::debug
