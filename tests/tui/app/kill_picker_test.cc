/*
 * Checks what the kill picker lists, how its selection moves and what each key does while it is
 * open. Tests fill the app's jobs and crons, open the picker with Ctrl+C or its event, send keys,
 * then compare the picker's open flag and selected index and the requests sent. The app's mode
 * decides whether jobs or crons are listed. The selection is a position, not an id, and is looked
 * up in the list as it stands when a key arrives, so some tests change the jobs while the picker
 * is open. The last test kills from the sidebar selection without the picker.
 */
#include "tui/app/lists/kill_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "tests/tui/term/key_events.h"
#include "tui/app/app.h"

namespace kov::tui {
namespace {

using protocol::CronStatus;
using protocol::EvalMode;
using protocol::JobStatus;
using term::Key;
using term::KeyCode;
using term::KeyEvent;
using testing::AppFixture;
using testing::ctrl;
using testing::describe;
using testing::job_row;
using testing::kDone;
using testing::kPending;
using testing::kRunning;
using testing::press;
using Strings = std::vector<std::string>;

// The job at `position` now has `status`, as an event would leave it.
void set_status(JobList& jobs, size_t position, JobStatus status) {
  // The position is that of the job in the list as filled, oldest first, not a sidebar row or a
  // picker index.
  jobs.update(position, [&](JobRow& row) { row.status = std::move(status); });
}

// The id is repeated in the command text, so a label such as "every 5m echo C2" shows which cron
// an entry came from.
CronRow cron(std::string id, CronStatus status) {
  return CronRow{id, "every 5m echo " + id, status};
}

class KillPickerTest : public ::testing::Test {
 protected:
  void SetUp() override { f.connect(); }
  // Builds the entries anew on each call, so the result follows the mode and the lists at that
  // moment.
  Strings ids() {
    Strings out;
    for (const PickerEntry& entry : picker_entries(f.app)) out.push_back(entry.id);
    return out;
  }
  AppFixture f;
};

TEST_F(KillPickerTest, EntriesAreTheRunningJobsOrEveryCron) {
  // Only J1 and J3 may be listed: a finished job and one still pending are both left out.
  f.app.jobs = {job_row("J1", kRunning), job_row("J2", kDone), job_row("J3", kRunning),
                job_row("J4", kPending)};
  f.app.crons = {cron("C1", CronStatus::Scheduled), cron("C2", CronStatus::Paused),
                 cron("C3", CronStatus::Completed), cron("C4", CronStatus::Expired),
                 cron("C5", CronStatus::Failed)};
  EXPECT_EQ(picker_entries(f.app),
            (std::vector<PickerEntry>{{"J1", "sleep J1", "🔄"}, {"J3", "sleep J3", "🔄"}}));
  // Cron mode does not filter by status: completed, expired and failed crons stay listed, each
  // with its own icon.
  f.handle(app_event::ToggleMode{});
  std::vector<PickerEntry> crons = picker_entries(f.app);
  Strings icons;
  for (const auto& entry : crons) icons.emplace_back(entry.icon);
  EXPECT_EQ(ids(), (Strings{"C1", "C2", "C3", "C4", "C5"}));
  EXPECT_EQ(icons, (Strings{"⏰", "⏸", "✅", "⌛", "✖"}));
  EXPECT_EQ(crons[1].label, "every 5m echo C2");
}

TEST_F(KillPickerTest, OpensOnTheLastRunningJobAndMovesWithinTheList) {
  f.app.jobs = {job_row("J1", kRunning), job_row("J2", kDone), job_row("J3", kRunning),
                job_row("J4", kDone), job_row("J5", kRunning)};
  f.type("half typed");
  f.key(ctrl('c'));
  // The index counts running jobs only. J1, J3 and J5 are entries 0, 1 and 2, so 2 means J5.
  EXPECT_EQ(f.app.kill_picker, (KillPicker{true, 2}));
  struct Step {
    Key key;
    size_t selected;
  };
  // The selection stops at both ends and does not wrap: a second Up at 0 stays at 0, and a second
  // Down at 2 stays at 2.
  for (Step step : {Step{Key::Up, 1}, Step{Key::Up, 0}, Step{Key::Up, 0}, Step{Key::Down, 1},
                    Step{Key::Down, 2}, Step{Key::Down, 2}}) {
    f.key(press(step.key));
    EXPECT_EQ(f.app.kill_picker, (KillPicker{true, step.selected}));
  }
  // Moves from 2 to 1, which is J3 among the running jobs. In the full list position 1 is J2, so
  // the id in the kill shows which list was used.
  f.key(press(Key::Up));
  EXPECT_EQ(f.app.input_line.text, "half typed");
  f.key(press(Key::Enter));
  EXPECT_EQ(describe(f.sent()), Strings{"Eval(:kill J3)"});
  EXPECT_FALSE(kill_picker_open(f.app.kill_picker));
  // Like every submit, the kill cleared the input line.
  EXPECT_EQ(f.app.input_line.text, "");
  EXPECT_EQ(f.app.input_line.cursor, 0u);
}

TEST_F(KillPickerTest, EmptyPickerClosesWithoutSubmitting) {
  f.app.jobs = {job_row("J1", kDone)};
  f.type("kept");
  f.key(ctrl('c'));
  // With nothing to list the picker still opens, but holds no selection, and moving does not
  // create one.
  EXPECT_EQ(f.app.kill_picker, (KillPicker{true, std::nullopt}));
  f.key(press(Key::Down));
  EXPECT_EQ(f.app.kill_picker, (KillPicker{true, std::nullopt}));
  f.key(press(Key::Enter));
  EXPECT_EQ(f.app.kill_picker, KillPicker{});
  EXPECT_TRUE(f.sent().empty());
  // Only a submit clears the input line, and none took place.
  EXPECT_EQ(f.app.input_line.text, "kept");
}

TEST_F(KillPickerTest, TheSelectionFollowsTheListAsItIsNow) {
  f.app.jobs = {job_row("J1", kRunning), job_row("J2", kRunning), job_row("J3", kRunning)};
  f.key(ctrl('c'));  // J3 selected, index 2
  // Two entries remain, J1 and J2, while the selection is still 2. Enter then closes the picker
  // and kills nothing, instead of falling back to another job.
  set_status(f.app.jobs, 2, kDone);
  f.key(press(Key::Enter));  // index 2 is past the end now
  EXPECT_TRUE(f.sent().empty());
  EXPECT_FALSE(kill_picker_open(f.app.kill_picker));

  f.key(ctrl('c'));  // J2 selected, index 1
  // Afterwards the running jobs are J1 and J3. The kept index 1 now names J3, though J2 was under
  // it when the picker opened.
  set_status(f.app.jobs, 1, kDone);
  set_status(f.app.jobs, 2, kRunning);
  f.key(press(Key::Enter));  // index 1 is J3 now
  EXPECT_EQ(describe(f.sent()), Strings{"Eval(:kill J3)"});

  // From an index past the end a step lands inside the list again.
  f.app.jobs = {job_row("J1", kRunning), job_row("J2", kRunning), job_row("J3", kRunning)};
  f.key(ctrl('c'));
  // Shrinks the list to one entry while index 2 stays selected, so 0 is the only valid place a
  // step can land.
  f.app.jobs = {f.app.jobs[0]};
  f.key(press(Key::Up));
  EXPECT_EQ(f.app.kill_picker, (KillPicker{true, 0}));
  // From no selection a step starts at the last entry.
  f.app.jobs = {job_row("J1", kDone)};
  // A step over an empty list drops the index 0 left from the step above instead of keeping it.
  f.key(press(Key::Down));
  EXPECT_EQ(f.app.kill_picker, (KillPicker{true, std::nullopt}));
  f.app.jobs = {job_row("J1", kRunning), job_row("J2", kRunning), job_row("J3", kRunning)};
  // The picker stayed open without a selection while three jobs appeared. Up starts from the last
  // entry, 2, and lands on 1.
  f.key(press(Key::Up));
  EXPECT_EQ(f.app.kill_picker, (KillPicker{true, 1}));
}

TEST_F(KillPickerTest, CronModeRemovesTheSelectedCron) {
  f.app.crons = {cron("C1", CronStatus::Scheduled), cron("C2", CronStatus::Paused)};
  f.handle(app_event::ToggleMode{});
  f.handle(app_event::OpenKillPicker{});
  // The picker opens on the last cron, C2 at index 1, so one step up selects C1.
  f.key(press(Key::Up));
  f.key(press(Key::Enter));
  EXPECT_EQ(describe(f.sent()), Strings{"Eval(cron :kill C1)"});
}

TEST_F(KillPickerTest, AnOpenPickerSwallowsEveryOtherKey) {
  f.app.jobs = {job_row("J1", kRunning)};
  f.app.input_line.text = "ab";
  f.app.input_line.cursor = 2;
  f.key(ctrl('c'));
  for (KeyEvent event : {ctrl('d'), ctrl('t'), ctrl('l'), press(KeyCode::character('x')),
                         press(Key::Backspace), press(Key::BackTab), press(Key::Tab)}) {
    f.key(event);
  }
  EXPECT_FALSE(f.app.should_quit);
  EXPECT_FALSE(f.app.targets.dialog);
  EXPECT_EQ(f.app.mode, EvalMode::Job);
  EXPECT_EQ(f.app.input_line.text, "ab");
  EXPECT_EQ(f.app.kill_picker, (KillPicker{true, 0}));
  // Pasted text arrives as an event of its own and not as a key, so the picker has to hold it back
  // separately.
  f.handle(app_event::Paste{"zz"});
  EXPECT_EQ(f.app.input_line.text, "ab");
  EXPECT_TRUE(f.sent().empty());

  // Esc and a second Ctrl+C both close the picker. The Ctrl+C at the end of the body reopens it,
  // so the next pass has something to close.
  for (KeyEvent close : {press(Key::Esc), ctrl('c')}) {
    f.key(close);
    EXPECT_FALSE(kill_picker_open(f.app.kill_picker));
    f.key(ctrl('c'));
  }
}

TEST_F(KillPickerTest, OpeningThePickerClosesTheTargetsDialog) {
  f.handle(app_event::ToggleTargets{});
  ASSERT_TRUE(f.app.targets.dialog || f.app.targets.error);
  // Sets the error by hand, so there is one to clear whichever way the toggle above turned out.
  f.app.targets.error = "broken";
  f.handle(app_event::OpenKillPicker{});
  EXPECT_FALSE(f.app.targets.dialog);
  EXPECT_FALSE(f.app.targets.error);
  EXPECT_TRUE(kill_picker_open(f.app.kill_picker));
}

TEST_F(KillPickerTest, KillSelectedActsOnTheSidebarRowNewestFirst) {
  f.app.jobs = {job_row("J1", kRunning), job_row("J2", kDone), job_row("J3", kRunning)};
  f.app.crons = {cron("C1", CronStatus::Scheduled), cron("C2", CronStatus::Paused)};
  struct Case {
    EvalMode mode;
    std::optional<size_t> selected;
    Strings sent;
  };
  // Rows count from the newest and include jobs that are not running: with J1, J2 and J3, rows 0,
  // 1 and 2 are J3, J2 and J1. A row past the end or no selection sends nothing.
  const std::vector<Case> cases = {
      {EvalMode::Job, 0, {"Eval(:kill J3)"}},
      {EvalMode::Job, 1, {}},  // J2 is not running
      {EvalMode::Job, 2, {"Eval(:kill J1)"}},
      {EvalMode::Job, 3, {}},
      {EvalMode::Job, std::nullopt, {}},
      {EvalMode::Cron, 0, {"Eval(cron :kill C2)"}},
      {EvalMode::Cron, 1, {"Eval(cron :kill C1)"}},
      {EvalMode::Cron, 2, {}},
  };
  for (const Case& c : cases) {
    if (f.app.mode != c.mode) f.handle(app_event::ToggleMode{});
    // Set after the mode switch, so the row under test holds whatever the switch does to the
    // selection.
    f.app.sidebar.selected = c.selected;
    f.handle(app_event::KillSelected{});
    // In a failure message 99 stands for no selection.
    EXPECT_EQ(describe(f.sent()), c.sent) << int(c.mode) << " " << c.selected.value_or(99);
  }
}

}  // namespace
}  // namespace kov::tui
