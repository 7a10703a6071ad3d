// The pure texts of the application: compact lines, warnings, the chain-operator check, and the
// texts replies give Command Log cards.

#include <gtest/gtest.h>

#include "tui/app/cards/compact_text.h"
#include "tui/app/cards/reply_texts.h"
#include "tui/app/prompt/submission.h"

namespace kov::tui {
namespace {

using protocol::JobStatus;
namespace js = protocol::job_status;

// White space is folded before the length is measured, and the limit is 96 characters. A text of
// exactly 96 comes back whole; a 97th character gives the first 96 plus "...". With 95 x, a space
// and a y, the space is the 96th character, so it stays and only the y gives way to the dots.
// White space at either end leaves nothing behind.
TEST(CompactText, WhiteSpaceRunsBecomeOneSpaceAndLongTextsAreCut) {
  struct Case {
    std::string text;
    std::string expected;
  };
  std::string chars96(96, 'x');
  // Each of these characters takes two bytes in UTF-8, so the string holds 96 characters in 192
  // bytes. A cut that counted bytes would shorten it far too early.
  std::string wide96;
  for (int i = 0; i < 96; ++i) wide96 += "\u00e9";
  const Case cases[] = {
      {"  ls \t -la\n\n| wc  ", "ls -la | wc"},
      {"a\u3000b\u00a0c", "a b c"},
      {"", ""},
      {" \t\n ", ""},
      {chars96, chars96},
      {chars96 + "y", chars96 + "..."},
      {wide96 + "\u00e9", wide96 + "..."},  // characters, not bytes
      {std::string(95, 'x') + " y", std::string(95, 'x') + " ..."},
  };
  for (const Case& c : cases) EXPECT_EQ(compact_text(c.text), c.expected) << c.text;
}

// Warnings are joined by single line ends. The empty line separates them from the body, so it
// appears only when both sides have something to show: no warnings leave the body untouched, and
// an empty body leaves no trailing line ends.
TEST(JoinWarnings, WarningsGoAboveTheTextAfterAnEmptyLine) {
  EXPECT_EQ(join_warnings({}, "body"), "body");
  EXPECT_EQ(join_warnings({"w1"}, "body"), "w1\n\nbody");
  EXPECT_EQ(join_warnings({"w1", "w2"}, "body"), "w1\nw2\n\nbody");
  EXPECT_EQ(join_warnings({"w1", "w2"}, ""), "w1\nw2");
}

std::string warning(std::string_view op, std::string_view suggestion) {
  return "Warning: missing spaces around `" + std::string(op) + "`; did you mean `" +
         std::string(suggestion) + "`?";
}

// There is one warning per badly spaced operator, and its suggestion repairs that operator alone.
// For "a->b->c" the first warning proposes "a -> b->c" and the second "a->b -> c", so neither
// contains the other's repair.
TEST(CheckChainSpacing, WarnsForEachOperatorWithoutWhiteSpaceAround) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  // Double quotes shield an operator but single quotes do not. The wide and no-break spaces count
  // as white space, and so does the end of the text after "x ->". "||" and "|" are no chain
  // operators, while "||||" is read as "|||" followed by a plain "|". In a suggestion, blanks
  // beside the operator shrink to one space: "a \t->b" becomes "a -> b".
  const Case cases[] = {
      {"a|||b", {warning("|||", "a ||| b")}},
      {"a|?|b", {warning("|?|", "a |?| b")}},
      {"a~>b", {warning("~>", "a ~> b")}},
      {"a -> b->c", {warning("->", "a -> b -> c")}},
      {"a->b->c", {warning("->", "a -> b->c"), warning("->", "a->b -> c")}},
      {"->x", {warning("->", " -> x")}},
      {"x ->", {}},
      {"a -> b", {}},
      {"echo \"a->b\"", {}},
      {"echo \"x\\\"a->b\"", {}},  // an escaped quote does not end the quoted part
      {"echo 'a->b'", {warning("->", "echo 'a -> b'")}},
      {"a\t->\nb", {}},
      {"a \t->b", {warning("->", "a -> b")}},
      {"a\n->b", {warning("->", "a\n -> b")}},  // only spaces and tabs are removed
      {"a\u00a0->\u3000b", {}},
      {"a||b", {}},
      {"a|b", {}},
      {"a||||b", {warning("|||", "a ||| |b")}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(check_chain_spacing(c.text), c.expected) << c.text;
}

// The command word is matched as a bare prefix, so ":killJ1" still yields J1 as its target.
// Everything after the word is kept once trimmed, which is why ":send J1 hi" is answered with
// "sent J1 hi". A command without a target, or one outside the known set, gets "ok".
TEST(ReplyTexts, AckNamesTheTargetOfKnownCommands) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {":kill J1", "kill requested for J1"},
      {"  :kill   J1  ", "kill requested for J1"},
      {":kill", "ok"},
      {":killJ1", "kill requested for J1"},
      {":cancel C2", "cancel requested for C2"},
      {":pause C1", "paused C1"},
      {":resume C1", "resumed C1"},
      {":send J1 hi", "sent J1 hi"},
      {":set x 1", "ok"},
      {"ls", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(ack_text(c.input), c.expected) << c.input;
}

// The prefix goes only when something follows it. ":run   " is trimmed to ":run" and stays, so a
// card for a bare command still has text.
TEST(ReplyTexts, StripCommandPrefix) {
  EXPECT_EQ(strip_command_prefix(":run  sleep 5 "), "sleep 5");
  EXPECT_EQ(strip_command_prefix(" :cron */5 * * * * ls"), "*/5 * * * * ls");
  EXPECT_EQ(strip_command_prefix(":run"), ":run");
  EXPECT_EQ(strip_command_prefix(":run   "), ":run");
  EXPECT_EQ(strip_command_prefix("ls -l"), "ls -l");
  EXPECT_EQ(strip_command_prefix("   "), "");
}

// A cancel reason is passed directly in place of a status. Its name is lowercased with no
// separator, so ChainAborted reads "chainaborted". For the card's colour-independent state, a
// cancelled job counts as an error.
TEST(ReplyTexts, JobStatusWords) {
  EXPECT_EQ(job_status_text(js::Pending{}), "pending");
  EXPECT_EQ(job_status_text(js::Running{}), "running");
  EXPECT_EQ(job_status_text(js::Killed{}), "killed");
  EXPECT_EQ(job_status_text(protocol::CancelReason::ChainAborted), "cancelled(chainaborted)");
  EXPECT_EQ(job_status_text(protocol::CancelReason::User), "cancelled(user)");
  EXPECT_EQ(job_record_status(js::Running{}), RecordStatus::Streaming);
  EXPECT_EQ(job_record_status(js::Done{}), RecordStatus::Success);
  EXPECT_EQ(job_record_status(protocol::CancelReason::Timeout), RecordStatus::Error);
}

// One row is changed step by step, so each expectation also depends on the fields set earlier. An
// end scope equal to the start scope is reported as no side effect, with the scope in brackets.
TEST(ReplyTexts, JobCard) {
  JobRow row;
  row.id = "J4";
  row.status = js::Done{};
  row.start_scope = "s1";
  row.end_scope = "s1";
  EXPECT_EQ(job_record_text(row),
            "J4\nstatus: done\nstart scope: s1\nend scope: no side effect (s1)");
  row.end_scope = "s2";
  row.warnings = {"careful"};
  EXPECT_EQ(job_record_text(row), "careful\n\nJ4\nstatus: done\nstart scope: s1\nend scope: s2");
  row.warnings.clear();
  // The end scope is still "s2" here, yet the card leaves it out: a job that has not finished
  // shows none, even if the field is set.
  row.status = js::Running{};
  EXPECT_EQ(job_record_text(row), "J4\nstatus: running\nstart scope: s1");
  row.status = js::Pending{};
  row.pending_reason = "waiting for J3";
  row.start_scope.reset();
  EXPECT_EQ(job_record_text(row), "J4\nstatus: pending\npending reason: waiting for J3");
}

TEST(ReplyTexts, JobList) {
  EXPECT_EQ(job_list_text({}), "no jobs");
  protocol::JobInfo waiting = {};
  waiting.id = "J2";
  waiting.status = js::Pending{};
  // The double space must survive, because the job list prints the pipeline as it is, unlike the
  // script summary, which compacts its texts.
  waiting.pipeline = "make  test";
  waiting.pending_reason = "busy";
  protocol::JobInfo running = {};
  running.id = "J3";
  running.status = js::Running{};
  running.pipeline = "sleep 9";
  EXPECT_EQ(job_list_text({waiting, running}),
            "J2 [pending] make  test\n  pending reason: busy\nJ3 [running] sleep 9");
}

// Item indexes count from 0 and are printed from 1, so the error at index 3 reads "stopped at 4".
// Item texts, messages and the failing line are all compacted: "hello\nthere" takes one line. An
// inline source has no source line.
TEST(ReplyTexts, ScriptSummary) {
  protocol::ScriptItemInfo job_item{0, "echo  hi", protocol::script_item::Job{"J1"}};
  protocol::ScriptItemInfo chain_item{
      1, "a -> b", protocol::script_item::Chain{"C1", {"J2", "J3"}, protocol::ChainInfo{}}};
  protocol::ScriptItemInfo message_item{2, "note", protocol::script_item::Message{"hello\nthere"}};
  protocol::ScriptSubmitError error{3, "bad  line", "PARSE", "unexpected token"};
  EXPECT_EQ(script_created_text(protocol::script_source::File{"/tmp/x.kov"},
                                {job_item, chain_item, message_item}, error),
            "submitted 3 item(s)\nsource: /tmp/x.kov\n1. echo hi -> J1\n2. a -> b -> C1 [J2, J3]\n"
            "3. note -> hello there\n\nsubmit stopped at 4. bad line [PARSE]: unexpected token");
  EXPECT_EQ(script_created_text(protocol::script_source::Inline{}, {}, std::nullopt),
            "submitted 0 item(s)");
  // Without jobs the chain's id stands alone, with no empty brackets.
  EXPECT_EQ(script_item_result_text(protocol::script_item::Chain{"C9", {}, {}}), "C9");
}

TEST(ReplyTexts, ChainStatusAndLabel) {
  // The total is given apart from the listed jobs, so a chain can have more jobs than have been
  // reported so far.
  auto chain = [](std::uint64_t total, std::vector<JobStatus> statuses) {
    protocol::ChainInfo info;
    info.id = "C1";
    info.total_jobs = total;
    for (auto& status : statuses) {
      protocol::ChainJobInfo job;
      job.status = status;
      info.jobs.push_back(job);
    }
    return info;
  };
  EXPECT_EQ(chain_record_status(chain(2, {js::Done{}, js::Failed{}})), RecordStatus::Error);
  EXPECT_EQ(chain_record_status(chain(2, {js::Done{}, js::Running{}})), RecordStatus::Streaming);
  EXPECT_EQ(chain_record_status(chain(2, {js::Done{}, js::Done{}})), RecordStatus::Success);
  // Two of three jobs are done and the third is not listed, so the chain is still pending, not
  // successful.
  EXPECT_EQ(chain_record_status(chain(3, {js::Done{}, js::Done{}})), RecordStatus::Pending);
  // A total of 0 must not pass as "all done".
  EXPECT_EQ(chain_record_status(chain(0, {})), RecordStatus::Pending);
  // The job index counts from 0 and the label from 1, so index 1 of 3 becomes "2/3".
  EXPECT_EQ(chain_label("C1", 1, 3), "chain:C1/2/3");
}

}  // namespace
}  // namespace kov::tui
