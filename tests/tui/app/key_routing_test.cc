/*
 * Sends key events to a connected app and checks where each one lands: the prompt, the sidebar,
 * the kill picker, the Targets dialog, an attached job, or nowhere. Tests set up a situation by
 * writing the app's fields directly, send keys through the fixture, then compare those fields and
 * the text form of the requests sent. Reading the sent requests also empties them, so each check
 * covers only what came after the one before. Where the follow-up event itself matters, a test
 * calls route_key, which returns the event without applying it.
 */
#include "tui/app/keys/key_routing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "tests/tui/term/key_events.h"
#include "tui/app/app.h"

namespace kov::tui {
namespace {

using protocol::EvalMode;
using term::Key;
using term::KeyCode;
using term::KeyEvent;
using term::KeyEventKind;
using term::KeyModifiers;
using testing::AppFixture;
using testing::ctrl;
using testing::describe;
using testing::press;
using testing::typed;
using Strings = std::vector<std::string>;

// Sets only the id and the Running status and leaves the other fields at their defaults, so tests
// using it can rely on nothing else in the row.
JobRow running_job(std::string id) {
  JobRow row;
  row.id = std::move(id);
  row.status = protocol::job_status::Running{};
  return row;
}

// GoogleTest builds a new object for each test, so every test starts with its own connected app.
// Loops inside one test share f unless they build a fixture of their own.
class KeyRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override { f.connect(); }
  AppFixture f;
};

TEST_F(KeyRoutingTest, TypingAndEnterSubmitFromThePrompt) {
  f.type("echo hi");
  EXPECT_EQ(f.app.input_line.text, "echo hi");
  f.key(press(Key::Enter));
  EXPECT_EQ(describe(f.sent()), Strings{"Eval(echo hi)"});
  // Submitting empties the line but keeps its text in the history, which is what Up brings back
  // below.
  EXPECT_EQ(f.app.input_line.text, "");
  EXPECT_EQ(f.app.input_line.history, Strings{"echo hi"});
  f.key(press(Key::Up));
  EXPECT_EQ(f.app.input_line.text, "echo hi");
}

TEST_F(KeyRoutingTest, GlobalChordsFromEveryFocus) {
  for (Focus focus : {Focus::Input, Focus::Main, Focus::Sidebar}) {
    // Each focus gets a new app because a pass ends with should_quit set. With a shared app the
    // later passes would find it already true and prove nothing.
    AppFixture g;
    g.connect();
    g.app.focus = focus;
    // Shift+Tab can arrive as BackTab or as Tab with Shift. The first form goes from Job to Cron
    // and the second back to Job, so both must work for the mode checks to hold.
    g.key(press(Key::BackTab, KeyModifiers::Shift));
    EXPECT_EQ(g.app.mode, EvalMode::Cron);
    EXPECT_EQ(g.app.input_line.mode, EvalMode::Cron);
    g.key(press(Key::Tab, KeyModifiers::Shift));
    EXPECT_EQ(g.app.mode, EvalMode::Job);
    g.key(ctrl('t'));
    // An error counts as an open dialog as much as a loaded one does, and the second Ctrl+T has to
    // clear whichever of the two appeared.
    EXPECT_TRUE(g.app.targets.dialog || g.app.targets.error);
    g.key(ctrl('t'));
    EXPECT_FALSE(g.app.targets.dialog || g.app.targets.error);
    g.key(ctrl('c'));
    EXPECT_TRUE(kill_picker_open(g.app.kill_picker));
    // The picker must be closed first: while open it swallows the quit chord, and the last check
    // would fail.
    g.key(press(Key::Esc));
    // The extra Alt shows that the chord needs Ctrl but tolerates another modifier.
    g.key(press(KeyCode::character('d'), KeyModifiers::Ctrl | KeyModifiers::Alt));
    EXPECT_TRUE(g.app.should_quit);
  }
}

TEST_F(KeyRoutingTest, CtrlLClearsTheCommandLogOnlyWhenNothingIsPending) {
  f.respond(f.submit("echo one"), protocol::ok::EvalText{"one"});
  // This request stays unanswered until the respond call below, which needs its number. That
  // leaves one command pending during the first Ctrl+L.
  std::uint32_t pending = f.submit("echo two");
  size_t records = f.app.main_view.records.size();
  // Without at least one record, the comparison after Ctrl+L would hold even if the log had been
  // cleared.
  ASSERT_GE(records, 1u);
  f.key(ctrl('l'));
  EXPECT_EQ(f.app.main_view.records.size(), records);
  f.respond(pending, protocol::ok::EvalText{"two"});
  f.key(ctrl('l'));
  EXPECT_TRUE(f.app.main_view.records.empty());
}

TEST_F(KeyRoutingTest, TabCompletesOnlyInThePrompt) {
  f.type(":ta");
  f.key(press(Key::Tab));
  EXPECT_EQ(f.app.input_line.text, ":tail ");
  // Restores the text and the cursor at its end, the same start as in the prompt, so that only the
  // focus differs in the loop.
  f.app.input_line.text = ":ta";
  f.app.input_line.cursor = 3;
  for (Focus focus : {Focus::Main, Focus::Sidebar}) {
    f.app.focus = focus;
    f.key(press(Key::Tab));
    EXPECT_EQ(f.app.input_line.text, ":ta");
  }
}

TEST_F(KeyRoutingTest, TabCompletesIdsOfTheKnownJobs) {
  f.app.jobs = {running_job("J1"), running_job("J12")};
  f.type(":tail J");
  f.key(press(Key::Tab));
  // J1 and J12 both match, so completion stops at their common prefix J1 and adds no space, unlike
  // the finished ":tail " in the test above.
  EXPECT_EQ(f.app.input_line.text, ":tail J1");
}

TEST_F(KeyRoutingTest, ACompletionFailureIsACommandLogRecord) {
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char dir[] = "/tmp/kov-keys-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string file = std::string(dir) + "/plain";
  ASSERT_EQ(close(creat(file.c_str(), 0644)), 0);
  // The trailing slash makes completion read a regular file as a directory. That fails with "Not a
  // directory", error 20 on Linux, without relying on permissions.
  f.type("cat " + file + "/");
  // A non-zero scroll lets the later check show that the new record brings the log back to its
  // newest end, scroll 0.
  f.app.main_view.scroll = 3;
  f.key(press(Key::Tab));
  EXPECT_EQ(f.app.input_line.text, "cat " + file + "/");
  ASSERT_EQ(f.app.main_view.records.size(), 1u);
  const CommandRecord& record = f.last_record();
  EXPECT_EQ(record.input, "completion");
  EXPECT_EQ(record.label, "completion");
  EXPECT_EQ(record.body, "Error [completion]: read completion directory " + file +
                             "/: Not a directory (os error 20)");
  EXPECT_EQ(record.status, RecordStatus::Error);
  EXPECT_EQ(record.mode, EvalMode::Job);
  EXPECT_FALSE(record.detail);
  EXPECT_EQ(f.app.main_view.scroll, 0u);
  // The file goes first because rmdir removes only empty directories.
  unlink(file.c_str());
  rmdir(dir);
}

TEST_F(KeyRoutingTest, BackspaceKillsTheSidebarSelectionOutsideThePrompt) {
  f.app.jobs = {running_job("J1"), running_job("J2")};
  // Sidebar rows count from the newest job, so with J1 and J2 row 1 is J1, the id in the expected
  // kills.
  f.app.sidebar.selected = 1;
  f.app.sidebar_mode = SidebarMode::Shown;
  // Like every submit, a kill clears whatever was typed in the input line.
  struct Case {
    Focus focus;
    SidebarMode sidebar;
    Key key;
    Strings sent;
    std::string input;
  };
  const std::vector<Case> cases = {
      {Focus::Main, SidebarMode::Shown, Key::Backspace, {"Eval(:kill J1)"}, ""},
      {Focus::Sidebar, SidebarMode::Shown, Key::Delete, {"Eval(:kill J1)"}, ""},
      {Focus::Main, SidebarMode::Hidden, Key::Backspace, {}, "typed"},
      {Focus::Main, SidebarMode::Auto, Key::Backspace, {}, "typed"},  // 80 columns: hidden
      {Focus::Input, SidebarMode::Shown, Key::Backspace, {}, "type"},
      // The sidebar keeps its selection while hidden, and its own Backspace still acts on it.
      {Focus::Sidebar, SidebarMode::Hidden, Key::Backspace, {"Eval(:kill J1)"}, ""},
  };
  for (const Case& c : cases) {
    f.app.focus = c.focus;
    f.app.sidebar_mode = c.sidebar;
    f.app.input_line.text = "typed";
    f.app.input_line.cursor = 5;
    // Pretends the user is browsing the history. A kill must end that, while a key that submits
    // nothing must leave the index set.
    f.app.input_line.history_index = 0;
    f.key(press(c.key));
    EXPECT_EQ(describe(f.sent()), c.sent) << int(c.focus) << " " << int(c.sidebar);
    EXPECT_EQ(f.app.input_line.text, c.input) << int(c.focus) << " " << int(c.sidebar);
    // The cursor stays at the end of the text: 5 for the untouched "typed", 4 once Backspace has
    // removed the "d", 0 after a kill.
    EXPECT_EQ(f.app.input_line.cursor, c.input.size());
    EXPECT_EQ(f.app.input_line.history_index.has_value(), c.sent.empty());
  }
}

TEST_F(KeyRoutingTest, BackspaceWithoutASelectionKillsNothing) {
  f.app.jobs = {running_job("J1")};
  f.app.sidebar_mode = SidebarMode::Shown;
  for (Focus focus : {Focus::Main, Focus::Sidebar}) {
    f.app.focus = focus;
    // Calling route_key directly shows that Delete yields no follow-up event at all. Backspace
    // then takes the full path, and the check after the loop covers its requests.
    EXPECT_FALSE(route_key(f.app, press(Key::Delete)));
    f.key(press(Key::Backspace));
  }
  EXPECT_TRUE(f.sent().empty());
}

// Ctrl+C opens the picker the one way the status button does: its follow-up event.
TEST_F(KeyRoutingTest, CtrlCAsksForThePickerFromEveryFocus) {
  f.app.jobs = {running_job("J1")};
  f.app.sidebar.selected = 0;
  for (Focus focus : {Focus::Input, Focus::Main, Focus::Sidebar}) {
    f.app.focus = focus;
    // route_key only hands back the event, so the picker is still closed here and opens once the
    // app handles it.
    const std::optional<AppEvent> follow_up = route_key(f.app, ctrl('c'));
    ASSERT_TRUE(follow_up) << int(focus);
    EXPECT_TRUE(std::holds_alternative<app_event::OpenKillPicker>(*follow_up)) << int(focus);
    EXPECT_FALSE(kill_picker_open(f.app.kill_picker)) << int(focus);
  }
}

TEST_F(KeyRoutingTest, OutsideThePromptCharactersAreNotTyped) {
  for (Focus focus : {Focus::Main, Focus::Sidebar}) {
    f.app.focus = focus;
    f.type("ab");
    f.key(press(Key::Enter));
  }
  // Checked together with the requests: had "ab" been typed, Enter would have cleared the line,
  // but an Eval would have been sent.
  EXPECT_EQ(f.app.input_line.text, "");
  EXPECT_TRUE(f.sent().empty());
}

TEST_F(KeyRoutingTest, TheTargetsDialogKeepsEscAndPassesLettersOn) {
  // Set directly, the dialog leaves the focus in the prompt, whereas opening it with Ctrl+T moves
  // the focus to the main view. That is why the letters below are typed.
  f.app.targets.dialog = TargetsDialog{};
  f.key(typed('r'));  // no reconnect on offer: typed into the prompt
  f.key(ctrl('r'));   // no chord while the prompt has the focus: typed as "r"
  EXPECT_EQ(f.app.input_line.text, "rr");
  f.key(press(Key::Up));
  EXPECT_EQ(f.app.input_line.text, "rr");
  EXPECT_TRUE(f.sent().empty());
  f.key(press(Key::Esc));
  EXPECT_FALSE(f.app.targets.dialog);
  // An error with no dialog behind it must also close on Esc.
  f.app.targets.error = "cannot read client.toml";
  f.key(press(Key::Esc));
  EXPECT_FALSE(f.app.targets.error);
}

// After a click or Ctrl+T the keyboard is never trapped outside the prompt: Esc from the main
// view or the sidebar gives it back, and closing the Targets dialog by Esc or Ctrl+T returns the
// focus to where it was before the dialog opened.
TEST_F(KeyRoutingTest, EscAndClosingTheDialogGiveTheKeysBack) {
  // sidebar_mark is the expected sidebar.focused after the last key. It is true exactly in the
  // rows whose final focus is the sidebar.
  struct Case {
    const char* name;
    Focus before;
    std::vector<KeyEvent> keys;
    Focus after;
    bool sidebar_mark;
  };
  const KeyEvent esc = press(Key::Esc);
  const Case cases[] = {
      {"Esc in the main view", Focus::Main, {esc}, Focus::Input, false},
      {"Esc in the sidebar", Focus::Sidebar, {esc}, Focus::Input, false},
      {"Esc in the prompt", Focus::Input, {esc}, Focus::Input, false},
      {"a released Esc",
       Focus::Main,
       {KeyEvent{Key::Esc, KeyModifiers::None, KeyEventKind::Release}},
       Focus::Main,
       false},
      {"dialog from the prompt, Esc", Focus::Input, {ctrl('t'), esc}, Focus::Input, false},
      {"dialog from the prompt, Ctrl+T", Focus::Input, {ctrl('t'), ctrl('t')}, Focus::Input, false},
      {"dialog from the sidebar, Esc", Focus::Sidebar, {ctrl('t'), esc}, Focus::Sidebar, true},
      {"dialog from the main view, Ctrl+T",
       Focus::Main,
       {ctrl('t'), ctrl('t')},
       Focus::Main,
       false},
      // The dialog's own Esc first, then Esc again from where the focus went back to.
      {"dialog from the sidebar, Esc twice",
       Focus::Sidebar,
       {ctrl('t'), esc, esc},
       Focus::Input,
       false},
      {"picker from the main view, Esc twice",
       Focus::Main,
       {ctrl('c'), esc, esc},
       Focus::Input,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture g;
    g.connect();
    g.app.focus = c.before;
    // The focus and the sidebar's own mark are separate fields, and assigning the first does not
    // update the second, so both are set to start consistent.
    g.app.sidebar.focused = c.before == Focus::Sidebar;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      g.key(c.keys[i]);
      // Checked in the middle of the sequence because the dialog is gone by its end. From the
      // sidebar with Esc twice, the focus goes Sidebar, Main, Sidebar, Input.
      if (i == 0 && c.keys[0].code.is_char(U't')) {  // the dialog opened takes the focus
        EXPECT_TRUE(g.app.targets.dialog || g.app.targets.error);
        EXPECT_EQ(g.app.focus, Focus::Main);
      }
    }
    EXPECT_FALSE(g.app.targets.dialog || g.app.targets.error);
    EXPECT_FALSE(kill_picker_open(g.app.kill_picker));
    EXPECT_EQ(g.app.focus, c.after);
    EXPECT_EQ(g.app.sidebar.focused, c.sidebar_mark);
    // Typing reaches the prompt exactly when it has the focus.
    g.type("x");
    EXPECT_EQ(g.app.input_line.text, c.after == Focus::Input ? "x" : "");
  }
}

// With a job attached Esc is the job's key: it neither moves the focus nor closes anything.
TEST_F(KeyRoutingTest, EscGoesToAnAttachedJob) {
  f.app.foreground = ForegroundAttachment{};
  f.app.foreground->job_id = "J1";
  f.app.foreground->role = protocol::ForegroundRole::Observer;
  // In the main view an Esc kept by the app would move the focus to the prompt. Starting from the
  // prompt, the check could not tell the difference.
  f.app.focus = Focus::Main;
  f.key(press(Key::Esc));
  EXPECT_EQ(f.app.focus, Focus::Main);
}

TEST_F(KeyRoutingTest, AnAttachedJobTakesEveryKeyPress) {
  f.app.foreground = ForegroundAttachment{};
  f.app.foreground->job_id = "J1";
  f.app.foreground->role = protocol::ForegroundRole::Observer;
  // BackTab appears only once, so a mode toggle that slipped through would leave Cron behind
  // instead of cancelling itself out.
  for (KeyEvent event : {typed('x'), ctrl('d'), ctrl('c'), ctrl('l'), ctrl('t'),
                         press(Key::BackTab), press(Key::Tab), press(Key::Enter)}) {
    f.key(event);
  }
  EXPECT_EQ(f.app.input_line.text, "");
  EXPECT_FALSE(f.app.should_quit);
  EXPECT_FALSE(kill_picker_open(f.app.kill_picker));
  EXPECT_FALSE(f.app.targets.dialog);
  EXPECT_EQ(f.app.mode, EvalMode::Job);
  // With the Observer role the keys are taken from the app and produce no request either.
  EXPECT_TRUE(f.sent().empty());
}

TEST_F(KeyRoutingTest, RepeatsAndReleasesSkipPickerAndChords) {
  f.app.jobs = {running_job("J1")};
  for (KeyEventKind kind : {KeyEventKind::Repeat, KeyEventKind::Release}) {
    // Starts from the working chord and changes only its kind, so the kind alone explains why
    // nothing happens.
    KeyEvent event = ctrl('d');
    event.kind = kind;
    f.key(event);
    event = ctrl('c');
    event.kind = kind;
    f.key(event);
  }
  EXPECT_FALSE(f.app.should_quit);
  EXPECT_FALSE(kill_picker_open(f.app.kill_picker));
}

}  // namespace
}  // namespace kov::tui
