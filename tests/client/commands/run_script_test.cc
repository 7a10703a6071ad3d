/*
 * Runs submit_script against a scripted daemon end and checks the exit code, the forwarded output
 * and the error messages. The usual test queues frames on the peer, runs the submission to its end
 * and then reads the output pipes. The central rule is how a ScriptFinished event is matched to
 * the id in the ScriptCreated reply, since the finish may arrive first and the list of early
 * finishes is bounded. Two tests at the end need no connection: one reads the session settings
 * from an environment, the other maps a script's exit code to a process status.
 */
#include "client/commands/run_script.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "client/commands/run_command.h"
#include "tests/client/link/peer.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::expect_error;
using testing::ScriptedPeer;

// RunScript is the first request on these connections: id 1.
const std::string kCreated =
    R"({"Ok":{"ScriptCreated":{"script_id":"S1","source":{"kind":"file","path":"a.kov"},)"
    R"("items":[],"submit_error":null}}})";

std::string event(const std::string& payload) {
  return R"({"type":"event","payload":)" + payload + "}";
}

// The status is "done" whatever the exit code, so the tests tell finishes apart by script id and
// code alone.
std::string finished(const std::string& script_id, int exit_code) {
  return event(R"({"ScriptFinished":{"script_id":")" + script_id +
               R"(","status":"done","exit_code":)" + std::to_string(exit_code) +
               R"(,"failed_item_index":null}})");
}

// The data is pasted into the JSON without escaping. A caller writes JSON escapes itself, so
// "one\\n" in C++ is a line end for the runner, and it can also build frames that are deliberately
// invalid.
std::string chunk(const std::string& stream, const std::string& data) {
  return event(R"({"OutputChunk":{"id":"J1","stream":")" + stream + R"(","data":")" + data +
               R"("}})");
}

// The base64 text is pasted in unchecked too, which lets the failure cases send "!!!!".
std::string binary(const std::string& stream, const std::string& base64) {
  return event(R"({"OutputChunkBinary":{"id":"J1","stream":")" + stream + R"(","base64":")" +
               base64 + R"("}})");
}

// A daemon end with its frames written up front, and the runner's output caught in pipes.
class SubmitTest : public ::testing::Test {
 protected:
  SubmitTest() {
    for (int* fds : {out_, err_}) {
      // With both ends non-blocking, drain stops at an empty pipe instead of waiting for more.
      // Nothing reads these pipes while the runner is at work, so a test that uses them must keep
      // its output within what a pipe holds.
      if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    }
  }
  ~SubmitTest() override {
    for (int fd : {out_[0], out_[1], err_[0], err_[1]}) ::close(fd);
  }

  // Frames that the runner needs must be queued on the peer beforehand, or come from another
  // thread, because this returns only when the run has ended.
  std::int32_t submit() {
    Connection connection = peer.connection();
    ScriptOutput output(out_[1], err_[1]);
    // Path and input are named variables, so they outlive the run, whether or not submit_script
    // keeps references to them.
    const std::string path = "dir/a.kov";
    const std::string input = "echo hi\n";
    const std::int32_t code = peer.run(submit_script(connection, path, input, output));
    // Releases a last line without a newline. In the first test the byte 0xff is such a tail and
    // would be missing from written_out() without this call.
    output.flush();
    return code;
  }

  // Takes the bytes out of the pipe, so the same output can be checked once.
  static std::string drain(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    return text;
  }
  std::string written_out() { return drain(out_[0]); }
  std::string written_err() { return drain(err_[0]); }

  ScriptedPeer peer;
  int out_[2];
  int err_[2];
};

TEST_F(SubmitTest, SendsOneRunScriptAndEndsWithItsScriptsExitCode) {
  peer.respond(1, kCreated);
  peer.send_frame(chunk("stdout", "one\\n"));
  peer.send_frame(chunk("stderr", "warn\\n"));
  peer.send_frame(binary("stdout", "/w=="));  // the byte 0xff
  peer.send_frame(finished("S1", 3));
  EXPECT_EQ(submit(), 3);
  EXPECT_EQ(written_out(), "one\n\xff");
  EXPECT_EQ(written_err(), "warn\n");
  // ElementsAre with a single entry also proves that nothing else was sent, neither a second
  // request nor a message after the finish.
  EXPECT_THAT(peer.received(),
              ::testing::ElementsAre(R"({"type":"request","id":1,"payload":{"RunScript":)"
                                     R"({"path":"dir/a.kov","input":"echo hi\n"}}})"));
}

TEST_F(SubmitTest, OutputInEveryFormIsWritten) {
  // The compact form daemons write and any other form of the same events come out alike.
  peer.respond(1, kCreated);
  // In the raw string \t and \n reach the runner as JSON escapes and have to be decoded there.
  peer.send_frame(chunk("stdout", R"(a\tb\n)"));
  // Same event with its members in another order, the id last.
  peer.send_frame(event(R"({"OutputChunk":{"stream":"stdout","data":"c\n","id":"J1"}})"));
  peer.send_frame(event(R"({ "OutputChunk" : {"id":"J\u0031","stream":"stdout","data":"d"}})"));
  peer.send_frame(binary("stdout", "/w=="));
  // "/g==" is the single byte 0xfe, here with the base64 member first.
  peer.send_frame(event(R"({"OutputChunkBinary":{"base64":"/g==","stream":"stdout","id":"J1"}})"));
  peer.send_frame(chunk("stdout", std::string(5000, 'e')));
  peer.send_frame(chunk("stderr", R"(\u00e9\n)"));
  peer.send_frame(finished("S1", 0));
  EXPECT_EQ(submit(), 0);
  // The chunks join in the order they arrived, with nothing put between them, whichever form
  // carried them.
  EXPECT_EQ(written_out(), "a\tb\nc\nd\xff\xfe" + std::string(5000, 'e'));
  EXPECT_EQ(written_err(), "\xc3\xa9\n");
}

TEST_F(SubmitTest, FinishBeforeScriptCreatedIsMatchedWhenTheReplyComes) {
  // Neither finish can be judged yet, as the script's id is unknown. When the reply names S1, the
  // kept code 3 is taken and the 5 of S9 is passed over.
  peer.send_frame(finished("S9", 5));
  peer.send_frame(finished("S1", 3));
  // A submit error in the reply does not matter once the script is known to have finished.
  peer.respond(1, R"({"Ok":{"ScriptCreated":{"script_id":"S1","source":{"kind":"file",)"
                  R"("path":"a.kov"},"items":[],"submit_error":{"index":0,"source":"x",)"
                  R"("code":"c","message":"m"}}}})");
  EXPECT_EQ(submit(), 3);
}

TEST_F(SubmitTest, OtherScriptsFinishesAndOtherResponsesAreSkipped) {
  peer.send_frame(finished("S9", 5));
  // No request with id 7 was sent, so this reply must not be taken for the answer to RunScript.
  peer.respond(7, R"({"Ok":{"Ack":{}}})");
  peer.respond(1, kCreated);
  // S10 begins with S1, so a match on the prefix would end the run with 6.
  peer.send_frame(finished("S10", 6));
  peer.send_frame(event(R"({"OutputEof":{"id":"J1"}})"));
  peer.send_frame(finished("S1", 0));
  EXPECT_EQ(submit(), 0);
}

TEST_F(SubmitTest, EarlyFinishesAreBoundedOldestFirst) {
  // Our finish came first and was pushed out by as many foreign ones as are kept: the runner
  // waits for the next one instead of growing without limit.
  peer.send_frame(finished("S1", 3));
  // Together with S1 this makes one finish more than the list keeps, so the oldest, S1 with code
  // 3, drops out.
  for (std::size_t i = 0; i < kMaxEarlyFinishes; ++i) {
    peer.send_frame(finished("X" + std::to_string(i), 9));
  }
  peer.respond(1, kCreated);
  // The code 4 shows that the runner used this finish; 3 would mean that the first one had been
  // kept.
  peer.send_frame(finished("S1", 4));
  EXPECT_EQ(submit(), 4);
}

TEST_F(SubmitTest, EarlyFinishesUpToTheBoundAreKept) {
  peer.send_frame(finished("S1", 3));
  // Runs kMaxEarlyFinishes - 1 times, which fills the list exactly with S1 as its oldest entry. No
  // further finish of S1 follows, so a result of 3 can come only from the kept one.
  for (std::size_t i = 0; i + 1 < kMaxEarlyFinishes; ++i) {
    peer.send_frame(finished("X" + std::to_string(i), 9));
  }
  peer.respond(1, kCreated);
  EXPECT_EQ(submit(), 3);
}

// A reply that creates the script `script_id` (to RunScript, id 1).
std::string created(const std::string& script_id) {
  return R"({"Ok":{"ScriptCreated":{"script_id":")" + script_id +
         R"(","source":{"kind":"file","path":"a.kov"},"items":[],"submit_error":null}}})";
}

// Both replies answer request 1, and the later one replaces the id the runner waits for. Finishes
// of other scripts must therefore be kept even while an id is known, because a later reply may
// turn one of them into the runner's own.
TEST(SubmitReplacedScriptId, ASecondScriptCreatedFindsItsFinishAmongTheKeptOnes) {
  // Frames from the daemon in order: {"F", id, code} a ScriptFinished, {"C", id} a ScriptCreated.
  struct Frame {
    std::string kind;
    std::string script_id;
    int exit_code = 0;
  };
  struct Case {
    std::string what;
    std::vector<Frame> frames;
    std::int32_t exit_code;
  };
  std::vector<Frame> pushed_out = {{"C", "S1"}, {"F", "S2", 4}};
  // The repeated id X takes a place for each finish. If repeats were merged, the finish of S2 with
  // code 4 would survive and the run would end with 4 instead of 8.
  for (std::size_t i = 0; i < kMaxEarlyFinishes; ++i) pushed_out.push_back({"F", "X", 9});
  pushed_out.push_back({"C", "S2"});
  pushed_out.push_back({"F", "S2", 8});
  // In "finish between the replies" the runner waits for S1 when the finish of S2 arrives with
  // code 6. It is put aside, and the second reply finds it there. Where two finishes of S2 are
  // kept, the older one wins, so the result is 5 and not 7. A finish of S1 that comes after the
  // replacement is just another script's finish.
  const std::vector<Case> cases = {
      {"finish before both replies", {{"F", "S2", 5}, {"C", "S1"}, {"C", "S2"}}, 5},
      {"finish between the replies", {{"C", "S1"}, {"F", "S2", 6}, {"C", "S2"}}, 6},
      {"the first of two finishes of the script",
       {{"F", "S2", 5}, {"C", "S1"}, {"F", "S2", 7}, {"C", "S2"}},
       5},
      {"a finish of the first id after it was replaced",
       {{"C", "S1"}, {"C", "S2"}, {"F", "S1", 3}, {"F", "S2", 2}},
       2},
      // Kept while the id is known, the list has the same bound: a finish pushed out by as many
      // others is forgotten, and the runner waits for the next one.
      {"pushed out of the list", pushed_out, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPeer peer;
    for (const Frame& frame : c.frames) {
      if (frame.kind == "C") {
        peer.respond(1, created(frame.script_id));
      } else {
        peer.send_frame(finished(frame.script_id, frame.exit_code));
      }
    }
    peer.close_writes();  // a runner that misses its finish fails at the end instead of waiting
    Connection connection = peer.connection();
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
    ScriptOutput output(out[1], out[1]);
    const std::string path = "a.kov";
    const std::string input = "true\n";
    EXPECT_EQ(peer.run(submit_script(connection, path, input, output)), c.exit_code);
    ::close(out[0]);
    ::close(out[1]);
  }
}

TEST_F(SubmitTest, FailuresOfTheRun) {
  struct Case {
    std::vector<std::string> frames;
    std::vector<std::string> messages;
  };
  // Left open on purpose: a case appends its payload and the closing brace of the envelope.
  const std::string response = R"({"type":"response","id":1,"payload":)";
  // The column in a parse error counts from the start of the frame. The text before the chunk's
  // data is 78 characters long, so in "ok \\x bad escape" the x after the backslash is column 83,
  // and the control character after "raw " is column 83 too. Bad base64 gives the same two
  // messages for either member order; symbol 33 is the "!" at offset 0. The last case sends no
  // frame, so the connection ends where a length prefix is due.
  const std::vector<Case> cases = {
      {{response + R"({"Err":{"code":"busy","message":"try later"}}})"},
       {"kov run failed [busy]: try later"}},
      {{response + R"({"Ok":{"Ack":{}}}})"}, {"unexpected kov run response: Ok(Ack)"}},
      {{response + R"({"Ok":{"ScriptCreated":{"script_id":"S2","source":{"kind":"file",)"
                   R"("path":"a.kov"},"items":[],"submit_error":{"index":4,"source":"x",)"
                   R"("code":"parse","message":"bad line"}}}}})"},
       {"script S2 submission failed at item 4 [parse]: bad line"}},
      {{R"({"type":"request","id":1,"payload":{"Ping":{}}})"},
       {"unexpected request message from kovd"}},
      {{binary("stdout", "!!!!")}, {"decode binary output chunk", "Invalid symbol 33, offset 0."}},
      {{event(R"({"OutputChunkBinary":{"stream":"stdout","id":"J1","base64":"!!!!"}})")},
       {"decode binary output chunk", "Invalid symbol 33, offset 0."}},
      {{chunk("stdout", "ok \\x bad escape")},
       {"deserialize message", "invalid escape at line 1 column 83"}},
      {{chunk("stdout", "raw \x01 control")},
       {"deserialize message",
        "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 83"}},
      {{"{"}, {"deserialize message", "EOF while parsing an object at line 1 column 1"}},
      {{}, {"read length prefix", "early eof"}},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    for (const std::string& frame : c.frames) peer.send_frame(frame);
    // Closed after the frames are queued: a runner that does not stop at the bad frame then hits
    // the end of the stream and reports another message, instead of waiting.
    peer.close_writes();
    Connection connection = peer.connection();
    ScriptOutput output(out_[1], err_[1]);
    const std::string path = "a.kov";
    const std::string input;
    expect_error([&] { peer.run(submit_script(connection, path, input, output)); }, c.messages,
                 c.messages.front());
  }
}

TEST_F(SubmitTest, ConnectionEndingInsideAFrame) {
  peer.respond(1, kCreated);
  // The prefix announces 16 bytes and fewer than that follow before the end, so the error has to
  // name the body, not the prefix.
  peer.send_raw(std::string("\0\0\0\x10{\"type\"", 12));
  peer.close_writes();
  expect_error([&] { submit(); }, {"read message body", "early eof"});
}

TEST_F(SubmitTest, OversizedFrameIsRefusedBeforeItsBody) {
  // The prefix is big-endian: 01 00 00 01 is 16777217, one more than the limit. No body is sent
  // and the peer stays open, so a runner that tried to read the body first would wait here.
  peer.send_raw(std::string("\x01\x00\x00\x01", 4));
  expect_error([&] { submit(); }, {"message too large: 16777217 bytes (max 16777216)"});
}

TEST_F(SubmitTest, ManyFramesLargerThanTheReadBuffer) {
  // Frames that straddle the reader's buffer and bodies bigger than it.
  peer.respond(1, kCreated);
  // The sender has its own thread so that the runner can read while frames are still being
  // written. The texts grow from 1000 to 2731000 bytes, 54640000 in total, with every frame below
  // the size limit.
  std::thread writer([&] {
    for (int i = 0; i < 40; ++i) {
      const std::string text(static_cast<size_t>(1000 + i * 70000),
                             static_cast<char>('a' + i % 26));
      peer.send_frame(chunk("stderr", text));
    }
    peer.send_frame(finished("S1", 9));
  });
  Connection connection = peer.connection();
  // Standard error goes to the null device, since nobody drains a pipe during the run and this
  // much text would fill it.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ScriptOutput output(out_[1], null);
  const std::string path = "a.kov";
  const std::string input;
  EXPECT_EQ(peer.run(submit_script(connection, path, input, output)), 9);
  // The thread uses peer, so it has to end before peer is destroyed.
  writer.join();
  ::close(null);
}

TEST(ReadRunSession, FromTheEnvironmentAndTheFlag) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    bool flag;
    SessionSettings session;
  };
  // An empty KOV_SESSION counts as unset, while " work " keeps its spaces. Refresh switched off is
  // accepted without a session, as the last case shows; switched on it needs one.
  const Case cases[] = {
      {{}, false, {}},
      {{{"KOV_SESSION", ""}}, false, {}},
      {{{"KOV_SESSION", " work "}}, false, {" work ", false}},
      {{{"KOV_SESSION", "w"}, {"KOV_SESSION_REFRESH", "1"}}, false, {"w", true}},
      {{{"KOV_SESSION", "w"}, {"KOV_SESSION_REFRESH", "true"}}, false, {"w", true}},
      {{{"KOV_SESSION", "w"}, {"KOV_SESSION_REFRESH", "0"}}, false, {"w", false}},
      {{{"KOV_SESSION", "w"}, {"KOV_SESSION_REFRESH", "false"}}, false, {"w", false}},
      // With the flag the variable is not read at all.
      {{{"KOV_SESSION", "w"}, {"KOV_SESSION_REFRESH", "bad\xff"}}, true, {"w", true}},
      {{{"KOV_SESSION_REFRESH", "0"}}, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_run_session(testing::env_of(c.env), c.flag), c.session);
  }
  // KOV_SESSION_REFRESH must be valid UTF-8 even when no session is named. Set but empty is an
  // error for it, unlike for KOV_SESSION.
  const std::pair<std::vector<std::pair<std::string, std::string>>, std::string> failures[] = {
      {{{"KOV_SESSION", "\xff"}}, "KOV_SESSION must be valid UTF-8"},
      {{{"KOV_SESSION_REFRESH", "\xff"}}, "KOV_SESSION_REFRESH must be valid UTF-8"},
      {{{"KOV_SESSION", "w"}, {"KOV_SESSION_REFRESH", ""}},
       "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"},
      {{{"KOV_SESSION", "w"}, {"KOV_SESSION_REFRESH", "yes"}},
       "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"},
      {{{"KOV_SESSION_REFRESH", "true"}},
       "session refresh requires KOV_SESSION to select a named session"},
  };
  for (const auto& [env, message] : failures) {
    expect_error([&] { read_run_session(testing::env_of(env), false); }, {message}, message);
  }
  // The flag is held to the same rule as the variable: refreshing needs a named session.
  expect_error([] { read_run_session(Environment{}, true); },
               {"session refresh requires KOV_SESSION to select a named session"});
}

TEST(ScriptExitStatus, OutsideOneByteEndsWithOne) {
  // A process status keeps just the low byte, so 256, 512 and INT32_MIN passed on unchanged would
  // look like success with 0, and -1 would become 255. Codes from 0 to 255 fit and stay as they
  // are.
  const std::pair<std::int32_t, int> cases[] = {{0, 0},  {3, 3},   {255, 255},     {256, 1},
                                                {-1, 1}, {512, 1}, {INT32_MIN, 1}, {INT32_MAX, 1}};
  for (const auto& [code, status] : cases) EXPECT_EQ(script_exit_status(code), status) << code;
}

}  // namespace
}  // namespace kov::client
