// Submitted lines: local commands, Eval requests, and what the user sees when a line cannot be
// sent.

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace kov::tui::testing {
namespace {

using protocol::EvalMode;

// Outer spaces, tabs and newlines are ignored, but a capital letter or an extra word makes the
// line an ordinary command for the daemon.
TEST(Submission, LocalCommandsCompareTheTrimmedTextExactly) {
  struct Case {
    std::string text;
    bool quits;
  };
  const Case cases[] = {
      {":quit", true},     {"  :quit  ", true}, {":exit", true},
      {"\t:exit\n", true}, {":Quit", false},    {":quit now", false},
  };
  for (const Case& c : cases) {
    AppFixture f;
    f.connect();
    f.handle(app_event::Submit{c.text});
    EXPECT_EQ(f.app.should_quit, c.quits) << c.text;
    std::vector<SentRequest> sent = f.sent();
    // A local command must not reach the daemon, while any other line goes out as one request with
    // its text unchanged.
    ASSERT_EQ(sent.size(), c.quits ? 0u : 1u) << c.text;
    if (!c.quits) {
      EXPECT_EQ(describe(sent[0].payload), "Eval(" + c.text + ")");
    }
  }
}

TEST(Submission, ALineIsSentUntrimmedInThePromptModeAndTracked) {
  AppFixture f;
  f.connect();
  // Switches the prompt to cron mode before the line is submitted. Both the request and its
  // pending entry must carry that mode.
  f.handle(app_event::ToggleMode{});
  f.handle(app_event::Submit{" */5 * * * * ls "});
  std::vector<SentRequest> sent = f.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& eval = std::get<protocol::request::Eval>(sent[0].payload);
  EXPECT_EQ(eval.input, " */5 * * * * ls ");
  EXPECT_EQ(eval.mode, EvalMode::Cron);
  // The entry is stored under the id of the request that was sent, which is how the reply finds
  // it. It counts as a command, unlike the silent refreshes, and has no record yet.
  const PendingRequest& pending = f.app.link.pending_requests.at(sent[0].id);
  EXPECT_TRUE(is_command(pending));
  EXPECT_EQ(pending.mode, EvalMode::Cron);
  EXPECT_FALSE(pending.record);
  EXPECT_TRUE(f.app.main_view.records.empty());  // the record comes with the reply
  EXPECT_FALSE(f.app.status_bar.idle);
}

TEST(Submission, ChainSpacingWarningsGoAboveTheReply) {
  AppFixture f;
  f.connect();
  // The warning is worked out from the submitted line but has no record to go to yet, so it must
  // be held until the reply comes.
  std::uint32_t id = f.submit("a|||b");
  f.respond(id, protocol::ok::EvalText{"done"});
  EXPECT_EQ(f.last_record().input, "a|||b");
  EXPECT_EQ(f.last_record().body,
            "Warning: missing spaces around `|||`; did you mean `a ||| b`?\n\ndone");
  EXPECT_EQ(f.last_record().status, RecordStatus::Success);
  // With the last pending command answered, the status returns to idle.
  EXPECT_TRUE(f.app.status_bar.idle);
}

TEST(Submission, UnsendableLinesBecomeErrorRecordsAtOnce) {
  struct Case {
    std::string name;
    // Brings the connection into the state that makes sending fail; the line is submitted
    // afterwards, the same way for each case.
    void (*setup)(AppFixture&);
    std::string body;
  };
  const Case cases[] = {
      {"offline", [](AppFixture&) {}, "Error [offline]: kovd is not connected"},
      {"full",
       [](AppFixture& f) {
         // The order counts: the queue is filled after connecting, so the submitted line is the
         // one that finds no room.
         f.connect();
         f.wire.fill();
       },
       "Error [transport]: failed to send command: writer queue is full"},
      {"closed",
       [](AppFixture& f) {
         f.connect();
         f.wire.close_writer();
       },
       "Error [transport]: failed to send command: writer task is closed"},
  };
  for (const Case& c : cases) {
    AppFixture f;
    c.setup(f);
    // A line with a spacing mistake shows that the warning is kept when sending fails, above the
    // error.
    f.handle(app_event::Submit{"x->y"});
    ASSERT_EQ(f.app.main_view.records.size(), 1u) << c.name;
    EXPECT_EQ(f.last_record().input, "x->y");
    EXPECT_EQ(f.last_record().body,
              "Warning: missing spaces around `->`; did you mean `x -> y`?\n\n" + c.body);
    EXPECT_EQ(f.last_record().status, RecordStatus::Error);
    EXPECT_FALSE(f.last_record().label);
    // An entry left behind would wait for a reply that cannot come, and would block ":clear" as
    // well.
    EXPECT_TRUE(f.app.link.pending_requests.empty());
  }
}

// A pasted line whose request would be above the frame limit (backslashes double in JSON) gets
// its error record at once, like any request that cannot be sent; the connection stays, and the
// next line goes out on it.
TEST(Submission, ALineTooLargeForOneFrameIsRefusedAndTheNextOneSent) {
  AppFixture f;
  f.connect();
  // 9 << 20 is 9437184 backslashes, which would fit the limit of 16777216 as they stand. Escaped
  // they take 18874368 bytes, so the size has to be checked on the encoded request.
  f.handle(app_event::Submit{std::string(9 << 20, '\\')});
  ASSERT_EQ(f.app.main_view.records.size(), 1u);
  const std::string& body = f.last_record().body;
  // The exact size depends on the rest of the request, so just the text around that number is
  // compared.
  EXPECT_TRUE(body.starts_with("Error [transport]: failed to send command: message too large: "))
      << body.substr(0, 200);
  EXPECT_TRUE(body.ends_with(" bytes (max 16777216)")) << body.substr(0, 200);
  EXPECT_EQ(f.last_record().status, RecordStatus::Error);
  EXPECT_TRUE(f.app.link.pending_requests.empty());
  EXPECT_TRUE(f.app.status_bar.idle);
  EXPECT_TRUE(f.sent().empty());

  const std::uint32_t id = f.submit("echo next");
  f.respond(id, protocol::ok::EvalText{"next"});
  EXPECT_EQ(f.last_record().body, "next");
  EXPECT_EQ(f.last_record().status, RecordStatus::Success);
}

// Clearing must wait for running commands, whose replies still need their records. The refused
// ":clear" is not passed on to the daemon either, and the half-typed text stays in the prompt.
TEST(Submission, ClearWhilePendingChangesNothing) {
  AppFixture f;
  f.connect();
  f.submit("sleep 1");
  f.app.input_line.text = "half typed";
  f.handle(app_event::Submit{":clear"});
  EXPECT_EQ(f.app.input_line.text, "half typed");
  EXPECT_EQ(f.app.link.pending_requests.size(), 1u);
  // submit has already taken its own request out of the list, so an empty list here speaks for
  // ":clear" alone.
  EXPECT_TRUE(f.sent().empty());
}

// The text to run travels inside the event. The handler must therefore not clear or move the
// prompt, which may hold something the user is still typing.
TEST(Submission, ASubmitFromElsewhereLeavesTheTypedInputAlone) {
  AppFixture f;
  f.connect();
  f.app.input_line.text = "ls -";
  f.app.input_line.cursor = 4;
  f.handle(app_event::Submit{":kill J1"});
  EXPECT_EQ(f.app.input_line.text, "ls -");
  EXPECT_EQ(f.app.input_line.cursor, 4u);
  EXPECT_EQ(describe(f.sent()), (std::vector<std::string>{"Eval(:kill J1)"}));
}

// Restart goes through a local hook and not through a request, so the first two blocks get a
// restart error, not the offline one, although they never connect. They cover a missing hook and a
// hook that throws; the last covers one that succeeds.
TEST(Submission, Restart) {
  {
    AppFixture f;
    f.handle(app_event::Submit{" :restart "});
    EXPECT_EQ(f.last_record().input, ":restart");
    EXPECT_EQ(f.last_record().body, "Error [restart]: restart is unavailable for this session");
    EXPECT_EQ(f.last_record().status, RecordStatus::Error);
  }
  {
    AppFixture f;
    // The context is put in front of the cause, which gives "run kovd restart: exit status 1"
    // after the App's own prefix.
    f.app.link.restart_hook = client::RestartHook(
        [] { throw common::Error("exit status 1").context("run kovd restart"); });
    f.handle(app_event::Submit{":restart"});
    EXPECT_EQ(f.last_record().body,
              "Error [restart]: failed to restart daemon: run kovd restart: exit status 1");
  }
  {
    AppFixture f;
    f.connect();
    int calls = 0;
    f.app.link.restart_hook = client::RestartHook([&calls] { ++calls; });
    // Starts scrolled away from the newest record, so the check below proves that the restart's
    // record is brought into view.
    f.app.main_view.scroll = 3;
    f.handle(app_event::Submit{":restart"});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.last_record().body, "daemon restart requested; waiting for reconnect");
    EXPECT_EQ(f.last_record().status, RecordStatus::Pending);
    EXPECT_EQ(f.app.main_view.scroll, 0u);
    // The hook did the work, so nothing is sent and no reply is awaited, even though the record
    // says Pending.
    EXPECT_TRUE(f.sent().empty());
    EXPECT_TRUE(f.app.link.pending_requests.empty());
    f.handle(app_event::Submit{":clear"});  // nothing tracks it, so clear works
    EXPECT_TRUE(f.app.main_view.records.empty());
  }
}

}  // namespace
}  // namespace kov::tui::testing
