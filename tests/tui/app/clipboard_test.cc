// Ctrl+Y: which text is copied, the OSC 52 sequence, and writing it between frames.

#include "tui/app/screen/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "common/error.h"
#include "tests/tui/term/key_events.h"
#include "tui/app/tabs/display_tabs.h"
#include "tui/term/sequences.h"

namespace kov::tui {
namespace {

using testing::AppFixture;

std::string osc52(std::string_view text) {
  return term::osc52_sequence(text);
}

CommandRecord record(std::string input, RecordStatus status, std::optional<std::string> label,
                     std::string body, protocol::EvalMode mode = protocol::EvalMode::Job) {
  CommandRecord r;
  r.input = std::move(input);
  r.status = status;
  r.label = std::move(label);
  r.body = std::move(body);
  r.mode = mode;
  return r;
}

// The screen has 4 rows and 20 columns, so the short lines fed in by these tests do not wrap.
ForegroundAttachment attached(std::string job_id, std::string_view screen_bytes) {
  ForegroundAttachment attachment;
  attachment.job_id = std::move(job_id);
  attachment.screen = TerminalEmulator(4, 20);
  attachment.screen.feed(screen_bytes);
  return attachment;
}

// One, two and three input bytes cover the padding cases: "==", "=" and none. The last case shows
// that UTF-8 text is encoded by its bytes: a three-byte arrow and a newline make four bytes, hence
// "==" again.
TEST(Clipboard, TheSequenceIsBase64BetweenOscAndBel) {
  EXPECT_EQ(osc52(""), "\x1b]52;c;\x07");
  EXPECT_EQ(osc52("a"), "\x1b]52;c;YQ==\x07");
  EXPECT_EQ(osc52("ab"), "\x1b]52;c;YWI=\x07");
  EXPECT_EQ(osc52("abc"), "\x1b]52;c;YWJj\x07");
  EXPECT_EQ(osc52("\xe2\x86\x92\n"), "\x1b]52;c;4oaSCg==\x07");
}

// The label line appears only when there is a label, and the blank line and body only when the
// body is not empty. A newline at the end of the body is kept.
TEST(Clipboard, RecordsAsPlainText) {
  struct Case {
    CommandRecord record;
    std::string text;
  };
  const std::vector<Case> cases = {
      {record(":jobs", RecordStatus::Success, std::nullopt, "J1 [running] sleep 5"),
       "mode: JOB\ninput: :jobs\nstatus: success\n\nJ1 [running] sleep 5"},
      {record("sleep 9", RecordStatus::Streaming, "J2", ""),
       "mode: JOB\ninput: sleep 9\nstatus: streaming\nlabel: J2"},
      {record("@every 1m date", RecordStatus::Error, std::nullopt, "", protocol::EvalMode::Cron),
       "mode: CRON\ninput: @every 1m date\nstatus: error"},
      {record("x", RecordStatus::Pending, "J3", "line\n"),
       "mode: JOB\ninput: x\nstatus: pending\nlabel: J3\n\nline\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(record_clipboard_text(c.record), c.text);
}

// All the sources are set up at once and then removed from the top one by one, so each copy shows
// which source comes next.
TEST(Clipboard, CopiesTheFirstOfScreenTargetsTabAndNewestRecord) {
  AppFixture f;
  f.app.main_view.records = {record("old", RecordStatus::Success, "J1", "first"),
                             record(":jobs", RecordStatus::Success, std::nullopt, "J1 [done]")};
  DisplayTab tab;
  tab.target = display_target::Stream{"J4", protocol::OutputStream::Stderr};
  set_tab_content(tab, "tab text");
  DisplayTab preview;
  preview.target = display_target::Preview{"card:0", "record 0"};
  set_tab_content(preview, "preview text");
  f.app.tabs.list = {tab, preview};
  f.app.tabs.active = 0;
  f.app.targets.error = "bad config";
  f.app.targets.dialog = TargetsDialog{};
  // The copy drops the colour codes and the blank rows at the end but keeps the spaces inside a
  // line, giving "top\nred  x".
  f.app.foreground = attached("J7", "top\r\n\x1b[31mred\x1b[m  x\r\n\r\n");

  auto copy = [&] {
    // Cleared first so that the result holds only what this Copy queued.
    f.app.clipboard_writes.clear();
    f.handle(app_event::Copy{});
    return f.app.clipboard_writes;
  };
  using W = ClipboardWrite;
  EXPECT_EQ(copy(), (std::vector<W>{{"fg J7", "top\nred  x"}}));
  f.app.foreground.reset();
  EXPECT_EQ(copy(), (std::vector<W>{{"targets", "bad config"}}));
  f.app.targets.error.reset();
  ASSERT_EQ(copy().size(), 1u);
  EXPECT_EQ(f.app.clipboard_writes[0].target, "targets");
  f.app.targets.dialog.reset();
  EXPECT_EQ(copy(), (std::vector<W>{{"stderr J4", "tab text"}}));
  f.app.tabs.active = 1;
  EXPECT_EQ(copy(), (std::vector<W>{{"record 0", "preview text"}}));
  // The list has two tabs, so index 5 falls through to the newest record and must not be used to
  // read the list.
  f.app.tabs.active = 5;  // names no tab
  EXPECT_EQ(copy(), (std::vector<W>{{"command-record",
                                     "mode: JOB\ninput: :jobs\nstatus: success\n\nJ1 [done]"}}));
  f.app.main_view.records.pop_back();
  // The remaining record has a label, which is used as the target in place of "command-record".
  EXPECT_EQ(copy()[0].target, "J1");
  f.app.main_view.records.clear();
  // With nothing to copy, nothing is queued, not even an empty text.
  EXPECT_TRUE(copy().empty());
}

// A bounded tab's copy is its whole content, the marker line last: it does not pass for the
// whole output.
TEST(Clipboard, ACopyOfABoundedTabEndsWithTheMarkerLine) {
  AppFixture f;
  std::string output;
  for (int i = 1; i <= 200'005; ++i) output += std::to_string(i) + "\n";
  open_display_tab(f.app, "J1", protocol::OutputStream::Stdout, output, false, true);
  f.event(protocol::event::OutputChunk{"J1", protocol::OutputStream::Stdout, "200006\n2000"});
  f.handle(app_event::Copy{});
  ASSERT_EQ(f.app.clipboard_writes.size(), 1u);
  const std::string& text = f.app.clipboard_writes[0].text;
  const std::string marker = "200000\n--- 7 later lines not kept ---";
  EXPECT_EQ(text.substr(0, 4), "1\n2\n");
  ASSERT_GT(text.size(), marker.size());
  EXPECT_EQ(text.substr(text.size() - marker.size()), marker);
}

TEST(Clipboard, CtrlYCopiesAlsoWhileAttached) {
  AppFixture f;
  f.app.foreground = attached("J2", "shown");
  f.key(testing::ctrl(U'y'));
  EXPECT_EQ(f.app.clipboard_writes, (std::vector<ClipboardWrite>{{"fg J2", "shown"}}));
  // Ctrl+Y is taken by the App and not passed to the attached job. key() also flushes the
  // foreground input, so forwarded bytes would have shown up here.
  EXPECT_TRUE(f.sent().empty());
}

// A write that throws is dropped and not retried, and those after it still go out. The second
// flush proves that the queue was emptied, as its writer must not be called.
TEST(Clipboard, FlushingWritesInOrderAndSurvivesAFailedWrite) {
  App app = make_app();
  app.clipboard_writes = {{"one", "A"}, {"two", "B"}, {"three", "C"}};
  std::vector<std::string> written;
  flush_clipboard_writes(app, [&](std::string_view bytes) {
    if (bytes == "B") throw common::Error("Broken pipe (os error 32)");
    written.emplace_back(bytes);
  });
  EXPECT_EQ(written, (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(app.clipboard_writes.empty());
  flush_clipboard_writes(app, [&](std::string_view) { ADD_FAILURE() << "nothing queued"; });
}

}  // namespace
}  // namespace kov::tui
