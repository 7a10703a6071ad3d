// Daemon events: job and cron lists with their sidebar rows and counts, job, chain, script and
// cron-trigger cards, output for following tabs, and the daemon shutting down.

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "tui/app/lists/job_lists.h"
#include "tui/app/tabs/display_tabs.h"

namespace kov::tui::testing {
namespace {

namespace js = protocol::job_status;
namespace ev = protocol::event;
namespace ok = protocol::ok;

// Sets just the fields the tests vary and leaves the others at their defaults. Without an
// end_scope the event names no scope at all, which is not the same as naming an empty one.
ev::JobStateChanged state_changed(std::string id, protocol::JobStatus status,
                                  std::optional<std::string> end_scope = std::nullopt) {
  ev::JobStateChanged changed;
  changed.job_id = std::move(id);
  changed.new_state = std::move(status);
  changed.end_scope = std::move(end_scope);
  return changed;
}

TEST(Events, JobCreatedThenDoneUpdatesTheSidebarAndCounts) {
  AppFixture f;
  f.event(ev::JobCreated{"J1", "sleep 1"});
  ASSERT_EQ(f.app.sidebar.rows.size(), 1u);
  EXPECT_EQ(f.app.sidebar.rows[0], (SidebarRow{"J1", "sleep 1", "\U0001F504"}));
  EXPECT_EQ(f.app.status_bar.running, 1u);
  f.event(state_changed("J1", js::Done{}));
  // The second event changes J1's row instead of adding one. The total therefore stays at 1 while
  // the running count falls from 1 to 0.
  ASSERT_EQ(f.app.sidebar.rows.size(), 1u);
  EXPECT_EQ(f.app.sidebar.rows[0].icon, "\u2705");
  EXPECT_EQ(f.app.status_bar.jobs, 1u);
  EXPECT_EQ(f.app.status_bar.running, 0u);
  EXPECT_EQ(f.app.status_bar.crons, 0u);
  EXPECT_EQ(f.app.sidebar.job_count, 1u);
}

TEST(Events, JobStateChangedRebuildsTheLinkedCard) {
  AppFixture f;
  f.connect();
  // The reply links the submitted card to J2 and gives the start scope s1. That link is how the
  // later event, which carries just the job id, finds the card.
  f.respond(f.submit("make"), ok::JobCreated{"J2", "s1"});
  // The end scope equals the start scope, s1, and this is what the body reports as "no side
  // effect".
  f.event(state_changed("J2", js::Done{}, "s1"));
  EXPECT_EQ(f.last_record().body,
            "J2\nstatus: done\nstart scope: s1\nend scope: no side effect (s1)");
  EXPECT_EQ(f.last_record().status, RecordStatus::Success);

  // A job without a row gets one; no card is touched.
  f.event(state_changed("J9", js::Pending{}, "s4"));
  const JobRow* row = find_job_row(f.app, "J9");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->label, "J9");
  EXPECT_EQ(row->end_scope, "s4");
  EXPECT_EQ(f.app.main_view.records.size(), 1u);
}

// upsert_job merges into an existing row. An empty label, a missing scope and an empty warning
// list mean "nothing new" and leave the old values, while the status and the open hint are taken
// over.
TEST(Events, RowsKeepWhatNewsDoesNotReplace) {
  App app = make_app();
  upsert_job(app, "J1", "first", js::Pending{}, "s1", protocol::OpenHint::Fg, {"w"});
  // The reason is written straight into the row, since the upsert_job calls here pass none. The
  // next call keeps it because the job is still Pending.
  app.jobs.update(0, [](JobRow& row) { row.pending_reason = "queue"; });
  upsert_job(app, "J1", "", js::Pending{}, std::nullopt, protocol::OpenHint::Fg, {});
  EXPECT_EQ(app.jobs[0].label, "first");
  EXPECT_EQ(app.jobs[0].start_scope, "s1");
  EXPECT_EQ(app.jobs[0].warnings, std::vector<std::string>{"w"});
  EXPECT_EQ(app.jobs[0].pending_reason, "queue");
  // Leaving Pending clears the reason: a running job no longer waits for anything.
  upsert_job(app, "J1", "", js::Running{}, std::nullopt, protocol::OpenHint::Stream, {});
  EXPECT_FALSE(app.jobs[0].pending_reason);
  EXPECT_EQ(app.jobs[0].open_hint, protocol::OpenHint::Stream);
}

TEST(Events, SidebarShowsTheModesListNewestFirst) {
  AppFixture f;
  // The list is applied although the test submitted nothing under id 1, unlike display output,
  // which is dropped without its request.
  f.respond(1, std::vector<protocol::CronInfo>{
                   {"C1", std::nullopt, "@hourly", "ls", protocol::CronStatus::Paused},
                   {"C2", std::nullopt, "* * * * *", "date", protocol::CronStatus::Expired}});
  f.event(ev::JobCreated{"J1", "a"});
  f.handle(app_event::ToggleMode{});
  // C2 came second in the reply and so stands first. A cron's label is its schedule followed by
  // its command, and its icon comes from the status: Expired for C2, Paused for C1.
  EXPECT_EQ(f.app.sidebar.rows, (std::vector<SidebarRow>{{"C2", "* * * * * date", "\u231B"},
                                                         {"C1", "@hourly ls", "\u23F8"}}));
  // Both counts are kept whichever list is shown, so the job still counts while the sidebar lists
  // crons.
  EXPECT_EQ(f.app.sidebar.job_count, 1u);
  EXPECT_EQ(f.app.sidebar.cron_count, 2u);
}

TEST(Events, ReplacingRowsKeepsTheSelectionInRange) {
  Sidebar sidebar;
  sidebar.rows = {{"J2", "b", ""}, {"J1", "a", ""}};
  sidebar.selected = 1;
  sidebar.offset = 1;
  // ReplaceRows carries the built rows, the index of the first of them and the length of the whole
  // list. With one row in all, selection 1 is pulled back to 0; the offset stays as it was.
  apply_sidebar_update(sidebar, sidebar_update::ReplaceRows{{{"J3", "c", ""}}, 0, 1});
  EXPECT_EQ(sidebar.selected, 0u);
  EXPECT_EQ(sidebar.offset, 1u);
  // An empty list has nothing to select, so the selection is cleared and the offset returns to 0.
  apply_sidebar_update(sidebar, sidebar_update::ReplaceRows{{}, 0, 0});
  EXPECT_FALSE(sidebar.selected);
  EXPECT_EQ(sidebar.offset, 0u);
  // The range is the whole list's, however few of its rows were built.
  sidebar.selected = 30;
  sidebar.offset = 25;
  // One row is built, at index 25 of a list of 40. Selection 30 lies within the 40 and must stay,
  // although no built row stands for it.
  apply_sidebar_update(sidebar, sidebar_update::ReplaceRows{{{"J15", "c", ""}}, 25, 40});
  EXPECT_EQ(sidebar.selected, 30u);
  EXPECT_EQ(sidebar.offset, 25u);
  EXPECT_EQ(sidebar.first_row, 25u);
  EXPECT_EQ(sidebar.row_count, 40u);
}

TEST(Events, JobRemovedDropsTheRowAndTheLinksButKeepsTheCard) {
  AppFixture f;
  f.connect();
  f.respond(f.submit("ls"), ok::JobCreated{"J1"});
  f.event(ev::JobRemoved{"J1"});
  EXPECT_TRUE(f.app.jobs.empty());
  EXPECT_TRUE(f.app.sidebar.rows.empty());
  EXPECT_FALSE(f.app.cards.links.jobs.contains("J1"));
  // The card is a record of what was seen, so it keeps the last status it showed, "running", after
  // the job is gone.
  EXPECT_EQ(f.last_record().body, "J1\nstatus: running");
}

TEST(Events, CronTriggersMakeOneCardPerJobAndFollowTheJob) {
  AppFixture f;
  f.connect();
  // Gives the cron its schedule and command before the trigger; the card's definition line is made
  // from them.
  f.respond(1, std::vector<protocol::CronInfo>{{"C1", std::nullopt, "@hourly", "backup"}});
  f.event(ev::CronTriggered{"C1", "J5"});
  // A repeat for the same cron and job finds the card already there and adds none, but it asks for
  // the cron list again, hence the two Eval requests below.
  f.event(ev::CronTriggered{"C1", "J5"});
  ASSERT_EQ(f.app.main_view.records.size(), 1u);
  EXPECT_EQ(f.last_record().input, "cron trigger C1");
  EXPECT_EQ(f.last_record().label, "C1");
  EXPECT_EQ(f.last_record().mode, protocol::EvalMode::Cron);
  EXPECT_EQ(f.last_record().status, RecordStatus::Pending);
  EXPECT_EQ(
      f.last_record().body,
      "cron: C1\ncron status: scheduled\ndefinition: @hourly backup\n\njob: awaiting snapshot");
  EXPECT_EQ(describe(f.sent()),
            (std::vector<std::string>{"Eval(cron :crons)", "Eval(cron :crons)"}));

  // The job's row is now known, so the placeholder "awaiting snapshot" gives way to the job's own
  // lines and the card turns from Pending to Streaming.
  f.event(ev::JobCreated{"J5", "backup"});
  EXPECT_EQ(f.last_record().body,
            "cron: C1\ncron status: scheduled\ndefinition: @hourly backup\n\nJ5\nstatus: running");
  EXPECT_EQ(f.last_record().status, RecordStatus::Streaming);
  // With the cron gone its definition can no longer be looked up, so that line falls back to the
  // id, C1. The cron status and the job's part stay.
  f.event(ev::CronRemoved{"C1"});
  EXPECT_EQ(f.last_record().body,
            "cron: C1\ncron status: scheduled\ndefinition: C1\n\nJ5\nstatus: running");

  // Cards are kept per job and not per cron: the same cron starting J6 gets a second one.
  f.event(ev::CronTriggered{"C1", "J6"});
  EXPECT_EQ(f.app.main_view.records.size(), 2u);
}

TEST(Events, ChainProgressSetsStatusAndDetail) {
  AppFixture f;
  f.connect();
  ok::ChainCreated created;
  created.chain_id = "CH1";
  created.chain.total_jobs = 3;
  f.respond(f.submit("a -> b -> c"), created);

  protocol::ChainInfo chain;
  chain.id = "CH1";
  chain.total_jobs = 3;
  for (protocol::JobStatus status :
       {protocol::JobStatus(js::Done{}), protocol::JobStatus(js::Running{}),
        protocol::JobStatus(js::Pending{})}) {
    protocol::ChainJobInfo job;
    job.status = status;
    chain.jobs.push_back(job);
  }
  f.event(ev::ChainProgress{chain});
  // The number is the count of finished jobs plus one: one is done, so the chain stands at 2 of 3.
  EXPECT_EQ(f.last_record().detail, "chain:CH1/2/3");
  EXPECT_EQ(f.last_record().status, RecordStatus::Streaming);

  chain.jobs[1].status = js::Done{};
  chain.jobs[2].status = js::Done{};
  f.event(ev::ChainProgress{chain});
  // Three finished jobs plus one would give 4, so the number is held to the total, 3.
  EXPECT_EQ(f.last_record().detail, "chain:CH1/3/3");  // capped at the last job
  EXPECT_EQ(f.last_record().status, RecordStatus::Success);

  ev::JobCreated job{"J8", "b"};
  job.chain_id = "CH1";
  // The index counts from 0 and the detail from 1, so index 0 shows as 1/3. The event overrides
  // the 3/3 that the progress event left.
  job.chain_index = 0;
  job.chain_total = 3;
  f.event(job);
  EXPECT_EQ(f.last_record().detail, "chain:CH1/1/3");
}

TEST(Events, ScriptItemsAndFinish) {
  AppFixture f;
  f.connect();
  ok::ScriptCreated created;
  created.script_id = "S1";
  f.respond(f.submit(":script s.kov"), created);
  EXPECT_EQ(f.last_record().status, RecordStatus::Streaming);
  // Item 0 is printed as number 1, and the two spaces in its text are reduced to one. The heading
  // keeps the 0 items of the original reply, since items that arrive by event do not change it.
  f.event(ev::ScriptItemCreated{"S1", {0, "echo  hi", protocol::script_item::Job{"J1"}}});
  f.event(ev::ScriptFinished{"S1", protocol::ScriptFinishStatus::Done, 0});
  EXPECT_EQ(f.last_record().body,
            "submitted 0 item(s)\n1. echo hi -> J1\nscript finished: Done, exit=0");
  EXPECT_EQ(f.last_record().status, RecordStatus::Success);
  // The script item alone gave J1 its row; no JobCreated event was sent.
  EXPECT_EQ(f.app.jobs.size(), 1u);

  // A finish of an unknown script with no command in flight is lost.
  f.event(ev::ScriptFinished{"S9", protocol::ScriptFinishStatus::Done, 0});
  EXPECT_TRUE(f.app.cards.early_script_finishes.empty());
}

TEST(Events, ShuttingDownMarksTheLastCardAndGoesOffline) {
  AppFixture f;
  f.connect();
  f.event(ev::ShuttingDown{"upgrade"});  // no card: nothing to append to
  EXPECT_TRUE(f.app.main_view.records.empty());
  EXPECT_FALSE(f.app.link.connected);
  EXPECT_FALSE(f.app.status_bar.connected);

  f.respond(f.submit(":help"), ok::EvalText{"usage"});
  f.event(ev::ShuttingDown{"upgrade"});
  // The notice is appended directly to the body, with no line end before it.
  EXPECT_EQ(f.last_record().body, "usage\u26A0 Daemon shutting down: upgrade");
  EXPECT_EQ(f.last_record().status, RecordStatus::Streaming);
}

TEST(Events, OutputReachesOnlyTabsThatFollowThatJobAndStream) {
  AppFixture f;
  // The tabs are set directly, without commands or replies. The first follows J1's stdout; the
  // other two match events sent below in job and stream but do not follow, so they must keep their
  // text.
  f.app.tabs.list = {
      DisplayTab{TabContent("a"), display_target::Stream{"J1", protocol::OutputStream::Stdout},
                 true},
      DisplayTab{TabContent("b"), display_target::Stream{"J1", protocol::OutputStream::Stderr},
                 false},
      DisplayTab{TabContent("c"), display_target::Stream{"J2", protocol::OutputStream::Stdout},
                 false},
  };
  f.event(ev::OutputChunk{"J1", protocol::OutputStream::Stdout, "+1"});
  f.event(ev::OutputChunk{"J1", protocol::OutputStream::Stderr, "+2"});
  f.event(ev::OutputChunk{"J2", protocol::OutputStream::Stdout, "+3"});
  f.event(ev::OutputChunk{"J1", protocol::OutputStream::Stdout, ""});
  // 0xff is not valid UTF-8 and becomes U+FFFD; 0x61 is the "a" after it.
  f.event(ev::OutputChunkBinary{"J1", protocol::OutputStream::Stdout, "/2E="});  // ff 61
  // Data that cannot be decoded is dropped whole and leaves no partial text in the tab.
  f.event(ev::OutputChunkBinary{"J1", protocol::OutputStream::Stdout, "not base64!"});
  f.event(ev::OutputEof{"J1"});
  EXPECT_EQ(f.app.tabs.list[0].content.bytes(), "a+1\uFFFDa");
  // The end of the output does not stop the tab from following.
  EXPECT_TRUE(f.app.tabs.list[0].follow);
  EXPECT_EQ(f.app.tabs.list[1].content.bytes(), "b");
  EXPECT_EQ(f.app.tabs.list[2].content.bytes(), "c");
}

}  // namespace
}  // namespace kov::tui::testing
