// Daemon replies: the record a visible command ends with, and what every reply changes in the
// lists, the sidebar and the tabs whether anyone waited for it or not.

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace kov::tui::testing {
namespace {

namespace js = protocol::job_status;
namespace ok = protocol::ok;

// Each case answers a submitted line under its own request id and expects one finished record. The
// label holds the id of what the reply created, and stays empty when nothing was created.
TEST(Responses, RecordsOfVisibleCommands) {
  struct Case {
    std::string input;
    protocol::OkPayload reply;
    std::string body;
    RecordStatus status;
    std::optional<std::string> label;
  };
  // An Ack carries no data, so the job named in "kill requested for J1" comes from the submitted
  // text; without an argument the body is just "ok". Lists are summed up or printed line by line,
  // and a RestartAccepted is written out field by field. For a scope the id becomes the label
  // while the summary becomes the body.
  const Case cases[] = {
      {":kill J1", ok::Ack{}, "kill requested for J1", RecordStatus::Success, std::nullopt},
      {":kill", ok::Ack{}, "ok", RecordStatus::Success, std::nullopt},
      {":cron 0 * * * * ls", ok::CronAdded{"C4"}, "C4", RecordStatus::Success, "C4"},
      {":scope", ok::ScopeCreated{"abc123", "scope with 2 vars"}, "scope with 2 vars",
       RecordStatus::Success, "abc123"},
      {":help", ok::EvalText{"usage"}, "usage", RecordStatus::Success, std::nullopt},
      {":crons", std::vector<protocol::CronInfo>{{"C1", std::nullopt, "* * * * *", "ls"}, {"C2"}},
       "loaded 2 cron(s) into sidebar", RecordStatus::Success, std::nullopt},
      {":jobs", std::vector<protocol::JobInfo>{job_info("J1", js::Done{}, "ls")}, "J1 [done] ls",
       RecordStatus::Success, std::nullopt},
      {":restart-info", ok::RestartAccepted{"r1", "i1", "g2"},
       "RestartAccepted { restart_id: \"r1\", daemon_instance_id: \"i1\", target_generation: "
       "\"g2\" }",
       RecordStatus::Success, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh App for each case keeps the count of one record meaningful.
    AppFixture f;
    f.connect();
    // The returned id has to be used for the reply, since it is what ties the reply to the pending
    // command and its input.
    std::uint32_t id = f.submit(c.input);
    f.respond(id, c.reply);
    ASSERT_EQ(f.app.main_view.records.size(), 1u) << c.input;
    EXPECT_EQ(f.last_record().input, c.input);
    EXPECT_EQ(f.last_record().body, c.body) << c.input;
    EXPECT_EQ(f.last_record().status, c.status) << c.input;
    EXPECT_EQ(f.last_record().label, c.label) << c.input;
    // The reply must also remove the pending entry, or the App would go on waiting for a command
    // that is done.
    EXPECT_TRUE(f.app.link.pending_requests.empty());
  }
}

TEST(Responses, ErrorsBecomeRecordsForCommandsAndLogLinesForTheRest) {
  AppFixture f;
  f.connect();
  std::uint32_t id = f.submit("bogus");
  f.respond_error(id, "UNKNOWN", "no such command");
  EXPECT_EQ(f.last_record().body, "Error [UNKNOWN]: no such command");
  EXPECT_EQ(f.last_record().status, RecordStatus::Error);
  EXPECT_FALSE(f.last_record().label);

  f.handle(app_event::Disconnected{});
  // The connection handle has to be in place before Connected is handled, because the App sends
  // its startup requests while handling that event.
  f.app.link.connection = f.wire.handle();
  f.handle(app_event::Connected{});
  std::vector<SentRequest> startup = f.sent();
  ASSERT_EQ(startup.size(), 3u);
  f.respond_error(startup[1].id, "E", "jobs failed");  // the silent ":jobs"
  // Still the one record left by "bogus": a failed background refresh must not look like a command
  // the user typed.
  EXPECT_EQ(f.app.main_view.records.size(), 1u);
  // No request has the id 999, so there is no command to attach this error to.
  f.respond_error(999, "E", "nobody asked");
  EXPECT_EQ(f.app.main_view.records.size(), 1u);
}

// None of these ids belongs to a submitted request. The lists and counters must follow the daemon
// all the same, while no record appears because there is no input to show it under.
TEST(Responses, RepliesWithoutARecordStillUpdateTheLists) {
  AppFixture f;
  f.connect();
  f.respond(500, ok::JobCreated{"J7"});
  f.respond(501, ok::CronAdded{"C2"});
  f.respond(502, ok::Pong{"0.1.1"});
  f.respond(503, ok::EvalText{"stray"});
  EXPECT_TRUE(f.app.main_view.records.empty());
  ASSERT_EQ(f.app.jobs.size(), 1u);
  // With no input known for the job, its id serves as the label.
  EXPECT_EQ(f.app.jobs[0].label, "J7");
  ASSERT_EQ(f.app.crons.size(), 1u);
  EXPECT_EQ(f.app.crons[0].label, "C2");
  // One row for two new entries: the sidebar shows one list at a time, here the jobs.
  EXPECT_EQ(f.app.sidebar.rows.size(), 1u);
  EXPECT_EQ(f.app.status_bar.jobs, 1u);
  // A job that was just created counts as running at once, before any status event arrives.
  EXPECT_EQ(f.app.status_bar.running, 1u);
  EXPECT_EQ(f.app.status_bar.crons, 1u);
}

// These replies do answer commands, so their pending entries must go even though no record is
// made. Otherwise the status would stay busy.
TEST(Responses, PongAndRoleChangesAnsweringACommandLeaveNoRecord) {
  AppFixture f;
  f.connect();
  f.respond(f.submit(":ping"), ok::Pong{"0.1.1"});
  f.respond(f.submit(":claim"), ok::FgRoleChanged{"J1", 1});
  EXPECT_TRUE(f.app.main_view.records.empty());
  EXPECT_TRUE(f.app.link.pending_requests.empty());
}

TEST(Responses, JobCreatedMakesAJobCard) {
  AppFixture f;
  f.connect();
  ok::JobCreated created{"J3", "s1"};
  created.warnings = {"no tty"};
  // The extra spaces separate two uses of the input: the job's label drops ":run" and the outer
  // spaces, while the record keeps the line exactly as it was typed.
  f.respond(f.submit(":run  sleep 30 "), created);
  ASSERT_EQ(f.app.jobs.size(), 1u);
  EXPECT_EQ(f.app.jobs[0].label, "sleep 30");
  ASSERT_EQ(f.app.main_view.records.size(), 1u);
  EXPECT_EQ(f.last_record().input, ":run  sleep 30 ");
  EXPECT_EQ(f.last_record().label, "J3");
  // Warnings from the daemon come first, followed by a blank line and then the card's own text.
  EXPECT_EQ(f.last_record().body, "no tty\n\nJ3\nstatus: running\nstart scope: s1");
  EXPECT_EQ(f.last_record().status, RecordStatus::Streaming);
  // The link stores the record's index, 0 for the first one. It is how a later reply about J3
  // finds this card instead of adding another.
  EXPECT_EQ(f.app.cards.links.jobs.at("J3"), 0u);

  // The same job created again reuses its card; the new input is not shown.
  f.respond(f.submit("again"), ok::JobCreated{"J3"});
  EXPECT_EQ(f.app.main_view.records.size(), 1u);
  EXPECT_EQ(f.last_record().input, ":run  sleep 30 ");
  // Unlike the card, the job's entry in the list does take the newest input as its label.
  EXPECT_EQ(f.app.jobs[0].label, "again");
}

// "a->b" lacks the spaces around the arrow, which puts a warning above a plain text reply. A job
// card leaves that warning out, and with no start scope in the reply that line is missing too.
TEST(Responses, JobCreatedWarningsOfTheSubmissionAreNotShown) {
  AppFixture f;
  f.connect();
  f.respond(f.submit("a->b"), ok::JobCreated{"J1"});
  EXPECT_EQ(f.last_record().body, "J1\nstatus: running");
}

TEST(Responses, ChainCreatedLinksTheChainAndSetsItsDetail) {
  // Both rounds list two job ids and differ just in total_jobs. A detail for 1 would mean the ids
  // were being counted instead of the total.
  for (std::uint64_t total : {1u, 3u}) {
    AppFixture f;
    f.connect();
    ok::ChainCreated created;
    created.chain_id = "CH1";
    created.job_ids = {"J1", "J2"};
    created.chain.id = "CH1";
    created.chain.total_jobs = total;
    created.warnings = {"slow"};
    f.respond(f.submit("a -> b"), created);
    EXPECT_EQ(f.last_record().body, "slow\n\nCH1: J1, J2");
    EXPECT_EQ(f.last_record().label, "CH1");
    EXPECT_EQ(f.last_record().status, RecordStatus::Pending);
    EXPECT_EQ(f.app.cards.links.chains.at("CH1"), 0u);
    // A chain needs at least two jobs in total before its card points to a detail view.
    EXPECT_EQ(f.last_record().detail,
              total >= 2 ? std::optional<std::string>("chain:CH1") : std::nullopt);
  }
}

// The finish event overtakes the reply that creates the card. It has to be kept until that reply
// arrives, and is then added to the card's text and status and removed from the store.
TEST(Responses, ScriptCreatedAndAFinishThatCameFirst) {
  AppFixture f;
  f.connect();
  std::uint32_t id = f.submit(":script x.kov");
  f.event(protocol::event::ScriptFinished{"S1", protocol::ScriptFinishStatus::Failed, 2, 1});
  ok::ScriptCreated created;
  created.script_id = "S1";
  created.source = protocol::script_source::File{"x.kov"};
  // Item numbers start at 0 in the protocol and at 1 on the card, so index 0 is shown as "1." and
  // the failed index 1 as "item 2". The double space in "sleep  1" shrinks to one, both on the
  // card and in the job list.
  created.items = {{0, "sleep  1", protocol::script_item::Job{"J1"}},
                   {1, "every min", protocol::script_item::Cron{"C1"}}};
  f.respond(id, created);
  EXPECT_EQ(f.last_record().label, "S1");
  EXPECT_EQ(f.last_record().body,
            "submitted 2 item(s)\nsource: x.kov\n1. sleep 1 -> J1\n2. every min -> C1\n"
            "script finished: Failed, exit=2 (failed at item 2)");
  // The kept finish decides the status: a failed script is an error even though its submission
  // went through.
  EXPECT_EQ(f.last_record().status, RecordStatus::Error);
  EXPECT_TRUE(f.app.cards.early_script_finishes.empty());
  ASSERT_EQ(f.app.jobs.size(), 1u);
  EXPECT_EQ(f.app.jobs[0].label, "sleep 1");
  ASSERT_EQ(f.app.crons.size(), 1u);
  EXPECT_EQ(f.app.crons[0].label, "every min");
}

TEST(Responses, FinishesOfUnknownScriptsAreKeptForTheNewest256Only) {
  AppFixture f;
  f.connect();
  // This command stays unanswered through the whole flood of events, and its reply is used for the
  // first case below.
  std::uint32_t first = f.submit(":script a.kov");
  // A daemon reporting the ends of scripts this client never sees while a command is pending.
  constexpr int kFinishes = 300'000;
  for (int i = 0; i < kFinishes; ++i) {
    f.event(protocol::event::ScriptFinished{"S" + std::to_string(i),
                                            protocol::ScriptFinishStatus::Done, i % 7});
  }
  // The store is bounded by dropping the oldest entries, so a busy daemon cannot make it grow with
  // each foreign script.
  EXPECT_EQ(f.app.cards.early_script_finishes.size(), kMaxEarlyScriptFinishes);
  // A second finish of a kept script replaces the first, as the newest.
  const std::string oldest_kept = "S" + std::to_string(kFinishes - kMaxEarlyScriptFinishes);
  f.event(protocol::event::ScriptFinished{oldest_kept, protocol::ScriptFinishStatus::Failed, 9});
  EXPECT_EQ(f.app.cards.early_script_finishes.size(), kMaxEarlyScriptFinishes);

  struct Case {
    std::string script_id;
    std::string finish;  // what the card says of the end; empty: nothing yet
  };
  // S299743, one below the oldest kept number, is the last finish to have been pushed out.
  const std::string dropped = "S" + std::to_string(kFinishes - kMaxEarlyScriptFinishes - 1);
  // The first case must show the replacement, Failed with exit 9, and not the earlier Done. The
  // second is the last event sent, whose exit code is 299999 % 7 = 0. The dropped script gets a
  // card that says nothing about its end.
  const std::vector<Case> cases = {
      {oldest_kept, "\nscript finished: Failed, exit=9"},
      {"S" + std::to_string(kFinishes - 1),
       "\nscript finished: Done, exit=" + std::to_string((kFinishes - 1) % 7)},
      {dropped, ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].script_id);
    ok::ScriptCreated created;
    created.script_id = cases[i].script_id;
    f.respond(i == 0 ? first : f.submit(":script b.kov"), created);
    EXPECT_EQ(f.last_record().body, "submitted 0 item(s)" + cases[i].finish);
  }
  // Two of the three cards found a finish and took it out of the store; the dropped one had
  // nothing to take.
  EXPECT_EQ(f.app.cards.early_script_finishes.size(), kMaxEarlyScriptFinishes - 2);
}

TEST(Responses, ScriptCreatedWithASubmitErrorIsAnError) {
  AppFixture f;
  f.connect();
  ok::ScriptCreated created;
  created.script_id = "S2";
  // The position counts from 0, so it appears as "1." in the text. The other fields give the line
  // that failed, the error code and the message.
  created.submit_error = protocol::ScriptSubmitError{0, "oops", "PARSE", "bad"};
  f.respond(f.submit(":script y"), created);
  EXPECT_EQ(f.last_record().body, "submitted 0 item(s)\n\nsubmit stopped at 1. oops [PARSE]: bad");
  // No finish event is involved here: the submit error alone is enough to mark the record.
  EXPECT_EQ(f.last_record().status, RecordStatus::Error);
}

TEST(Responses, JobListReplacesTheJobsEvenForASilentRefresh) {
  AppFixture f;
  // Connects by hand, since the test has to read the startup requests to learn the id of the
  // silent job list.
  f.app.link.connection = f.wire.handle();
  f.handle(app_event::Connected{});
  std::vector<SentRequest> startup = f.sent();
  // The second startup request is the job list. The reply runs J1, J2, J3 and the sidebar shows J3
  // first, so new jobs appear at the top.
  f.respond(startup[1].id, std::vector<protocol::JobInfo>{job_info("J1", js::Done{}, "a"),
                                                          job_info("J2", js::Running{}, "b  c"),
                                                          job_info("J3", js::Pending{}, "d")});
  EXPECT_TRUE(f.app.main_view.records.empty());
  ASSERT_EQ(f.app.sidebar.rows.size(), 3u);
  EXPECT_EQ(f.app.sidebar.rows[0].id, "J3");
  EXPECT_EQ(f.app.sidebar.rows[0].icon, "\u23F3");
  // Labels from a job list keep their inner spaces, unlike the items of a script.
  EXPECT_EQ(f.app.sidebar.rows[1].label, "b  c");
  EXPECT_EQ(f.app.sidebar.rows[2].icon, "\u2705");
  // Just J2 counts: a pending job is not yet a running one.
  EXPECT_EQ(f.app.sidebar.running_count, 1u);
}

}  // namespace
}  // namespace kov::tui::testing
