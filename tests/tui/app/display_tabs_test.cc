// Display tabs opened by ":out", ":err" and ":tail", and the output subscriptions that follow
// them, also across a lost connection.

#include "tui/app/tabs/display_tabs.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace kov::tui::testing {
namespace {

namespace ok = protocol::ok;
using protocol::OutputStream;

// Builds the reply that the tests hand to respond() as the daemon's answer to a display command.
// The strings are taken by value and moved in, so literals and loop variables both work.
ok::Output output(std::string id, std::string data, bool truncated = false) {
  ok::Output out;
  out.id = std::move(id);
  out.data = std::move(data);
  out.truncated = truncated;
  return out;
}

// std::get throws std::bad_variant_access when the tab holds a Preview, so a tab of the wrong kind
// fails the test instead of being misread. The reference points into the tab and must not outlive
// it.
const display_target::Stream& stream_of(const DisplayTab& tab) {
  return std::get<display_target::Stream>(tab.target);
}

TEST(DisplayTabs, DisplayCommandsOpenTabsByWord) {
  struct Case {
    std::string input;
    OutputStream stream;
    bool follow;
    std::string record;
  };
  // The word decides follow and the record's text separately: ": tail J3" follows just as ":tail
  // J3" does, yet its record says "opened". "cat" names no job and still opens J3, because the job
  // id comes from the reply and not from the input.
  const Case cases[] = {
      {":out J3", OutputStream::Stdout, false, "opened stdout for J3"},
      {":err J3", OutputStream::Stderr, false, "opened stderr for J3"},
      {":tail J3", OutputStream::Stdout, true, "following stdout for J3"},
      {": out J3", OutputStream::Stdout, false, "opened stdout for J3"},
      {":OUT J3", OutputStream::Stdout, false, "opened stdout for J3"},
      {": tail J3", OutputStream::Stdout, true, "opened stdout for J3"},
      {"cat", OutputStream::Stdout, false, "opened stdout for J3"},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case keeps the list at one tab. With a shared one, a later case for J3's
    // stdout would reuse the earlier tab and prove nothing.
    AppFixture f;
    f.connect();
    f.respond(f.submit(c.input), output("J3", "hello"));
    ASSERT_EQ(f.app.tabs.list.size(), 1u) << c.input;
    EXPECT_EQ(stream_of(f.app.tabs.list[0]), (display_target::Stream{"J3", c.stream})) << c.input;
    EXPECT_EQ(f.app.tabs.list[0].follow, c.follow) << c.input;
    EXPECT_EQ(f.app.tabs.list[0].content.bytes(), "hello");
    EXPECT_EQ(f.app.tabs.active, 0u);
    EXPECT_EQ(f.last_record().body, c.record) << c.input;
  }
}

TEST(DisplayTabs, TruncatedOutputIsMarked) {
  AppFixture f;
  f.connect();
  f.respond(f.submit(":out J1"), output("J1", "abc", true));
  // "abc" has no line end, so the mark brings its own and stands on a separate line.
  EXPECT_EQ(f.app.tabs.list[0].content.bytes(), "abc\n--- (truncated) ---");
}

TEST(DisplayTabs, OutputForSilentOrUnknownRequestsIsDropped) {
  AppFixture f;
  f.connect();
  // Nothing was submitted under id 77, so the reply has no request to belong to and must not open
  // a tab.
  f.respond(77, output("J1", "x"));
  EXPECT_TRUE(f.app.tabs.list.empty());
}

// The tab's follow flag says what is wanted, subscribed_outputs what the daemon has acknowledged.
// The two may differ while a request is in flight; the difference is settled when the ack arrives.
TEST(DisplayTabs, TailSubscribesOnceAndOutUnsubscribesAfterTheAck) {
  AppFixture f;
  f.connect();
  f.respond(f.submit(":tail J3"), output("J3", "1"));
  std::vector<SentRequest> sent = f.sent();
  ASSERT_EQ(describe(sent), (std::vector<std::string>{"Subscribe(output:J3)"}));
  // sent() hands over what went out since the last call, so the id is kept here for the ack that
  // comes three commands later.
  std::uint32_t subscribe = sent[0].id;

  f.respond(f.submit(":tail J3"), output("J3", "12"));  // same tab, nothing new to send
  EXPECT_TRUE(f.sent().empty());
  EXPECT_EQ(f.app.tabs.list.size(), 1u);

  f.respond(f.submit(":out J3"), output("J3", "123"));  // unwanted, but the subscribe is pending
  EXPECT_FALSE(f.app.tabs.list[0].follow);
  EXPECT_TRUE(f.sent().empty());

  f.respond(subscribe, ok::Ack{});
  // J3 is still listed although the unsubscribe has already gone out: the entry leaves with the
  // unsubscribe's own ack, not when the request is sent.
  EXPECT_EQ(f.app.link.subscribed_outputs, std::vector<OutputTarget>{"J3"});
  sent = f.sent();
  ASSERT_EQ(describe(sent), (std::vector<std::string>{"Unsubscribe(output:J3)"}));
  f.respond(sent[0].id, ok::Ack{});
  EXPECT_TRUE(f.app.link.subscribed_outputs.empty());
  EXPECT_TRUE(f.sent().empty());
  EXPECT_TRUE(f.app.main_view.records.size() == 3u);  // the subscriptions make no records
}

TEST(DisplayTabs, ARejectedSubscriptionStopsFollowing) {
  AppFixture f;
  f.connect();
  f.respond(f.submit(":tail J4"), output("J4", ""));
  std::vector<SentRequest> sent = f.sent();
  ASSERT_EQ(sent.size(), 1u);
  f.respond_error(sent[0].id, "NOT_FOUND", "no job J4");
  // Clearing the flag is what ends the matter. A tab that still followed J4 would stay wanted but
  // not subscribed, which is the state that makes a subscribe go out.
  EXPECT_FALSE(f.app.tabs.list[0].follow);
  EXPECT_TRUE(f.sent().empty());
  // The one record belongs to ":tail J4" itself; the refused subscription adds none.
  EXPECT_EQ(f.app.main_view.records.size(), 1u);
}

TEST(DisplayTabs, TargetsThatAreNotJobIdsStopFollowingUnsent) {
  // In order: no digits, a lower-case prefix, a trailing letter, a number one past the 32-bit
  // maximum (2^32), and an empty id. The tab still opens with the data, but follow is dropped and
  // no request is made.
  for (std::string id : {"J", "j3", "J3a", "J4294967296", ""}) {
    AppFixture f;
    f.connect();
    f.respond(f.submit(":tail x"), output(id, "data"));
    EXPECT_FALSE(f.app.tabs.list[0].follow) << id;
    EXPECT_TRUE(f.sent().empty()) << id;
  }
  EXPECT_TRUE(parse_output_target("J007").has_value());
  // 4294967295 is 2^32 - 1, the largest number that fits 32 bits, so it is the last one accepted.
  EXPECT_TRUE(parse_output_target("J4294967295").has_value());
}

TEST(DisplayTabs, LeadingZerosNameTheSameChannel) {
  AppFixture f;
  f.connect();
  f.respond(f.submit(":tail J007"), output("J007", ""));
  // The channel name is built from the parsed number, 7, and not from the text of the id.
  // Otherwise J007 and J7 would count as two subscriptions to one job.
  EXPECT_EQ(describe(f.sent()), (std::vector<std::string>{"Subscribe(output:J7)"}));
}

TEST(DisplayTabs, FollowedJobsAreSubscribedAgainOnTheNextConnection) {
  AppFixture f;
  f.connect();
  f.respond(f.submit(":tail J1"), output("J1", ""));
  std::vector<SentRequest> subscriptions = f.sent();
  f.respond(f.submit(":tail J2"), output("J2", ""));
  // The second tab's request is added to the first's before either is answered, so both
  // subscriptions are in flight together when the acks come.
  for (SentRequest& request : f.sent()) subscriptions.push_back(std::move(request));
  for (const SentRequest& request : subscriptions) f.respond(request.id, ok::Ack{});
  EXPECT_EQ(f.app.link.subscribed_outputs, (std::vector<OutputTarget>{"J1", "J2"}));

  // Subscriptions belong to the connection and go with it. The tabs and their follow flags stay,
  // and the new subscriptions are made from them.
  f.handle(app_event::Disconnected{});
  EXPECT_TRUE(f.app.link.subscribed_outputs.empty());
  EXPECT_EQ(f.app.tabs.list.size(), 2u);
  EXPECT_TRUE(f.app.tabs.list[1].follow);

  TestConnection next;
  f.handle(app_event::Reconnected{next.handle()});
  // The general subscription and the two list requests go first, then one subscription per
  // followed job in tab order.
  EXPECT_EQ(
      describe(next.take()),
      (std::vector<std::string>{"Subscribe(jobs,crons,system)", "Eval(:jobs)", "Eval(cron :crons)",
                                "Subscribe(output:J1)", "Subscribe(output:J2)"}));
}

TEST(DisplayTabs, OfflineSynchronisationSendsNothingAndRemembersNothing) {
  AppFixture f;
  // The fixture is not connected here, and the last argument asks to follow. A request remembered
  // while offline would wait for a reply that cannot come.
  open_display_tab(f.app, "J1", OutputStream::Stdout, "x", false, true);
  EXPECT_TRUE(f.app.link.pending_requests.empty());
  EXPECT_TRUE(f.sent().empty());
}

TEST(DisplayTabs, ClosingMovesTheActiveTab) {
  struct Case {
    size_t close;
    std::optional<size_t> active;
    std::vector<std::string> left;
  };
  // With a, b, c open and a active, closing 1 activates index 1, now c. Closing 2 removes the end
  // of the list, so the active index is held to 1, now the last. Index 5 does not exist, so
  // neither the list nor the active tab changes.
  const Case cases[] = {
      {1, 1, {"a", "c"}},
      {2, 1, {"a", "b"}},
      {5, 0, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    App app = make_app();
    for (std::string key : {"a", "b", "c"}) {
      open_display_tab_for(app, display_target::Preview{key, key}, key);
    }
    // Opening a tab makes it active, so the index is put back to 0. This shows that closing a tab
    // moves the active index even when another tab was active.
    app.tabs.active = 0;
    close_display_tab(app, c.close);
    std::vector<std::string> left;
    for (const DisplayTab& tab : app.tabs.list) left.emplace_back(tab.content.bytes());
    EXPECT_EQ(left, c.left) << c.close;
    EXPECT_EQ(app.tabs.active, c.active) << c.close;
  }
  App app = make_app();
  open_display_tab_for(app, display_target::Preview{"a", "a"}, "a");
  close_display_tab(app, 0);
  // Once the list is empty there is no valid index, so active becomes empty rather than 0.
  EXPECT_FALSE(app.tabs.active);
}

TEST(DisplayTabs, PreviewsAreReusedByTarget) {
  App app = make_app();
  open_display_tab_for(app, display_target::Preview{"card:0", "record 0"}, "one");
  open_display_tab_for(app, display_target::Preview{"card:1", "record 1"}, "two");
  // The same target as the first preview replaces the text of tab 0 and makes it active again,
  // instead of adding a third tab.
  open_display_tab_for(app, display_target::Preview{"card:0", "record 0"}, "one again");
  ASSERT_EQ(app.tabs.list.size(), 2u);
  EXPECT_EQ(app.tabs.list[0].content.bytes(), "one again");
  EXPECT_EQ(app.tabs.active, 0u);
}

TEST(DisplayTabs, ClearUnsubscribesEverySubscription) {
  AppFixture f;
  f.connect();
  f.respond(f.submit(":tail J1"), output("J1", ""));
  // The ack has to come first: while the subscribe is pending, an unsubscribe would be held back
  // and the last check would find nothing.
  f.respond(f.sent()[0].id, ok::Ack{});
  f.handle(app_event::Clear{});
  EXPECT_TRUE(f.app.tabs.list.empty());
  EXPECT_EQ(describe(f.sent()), (std::vector<std::string>{"Unsubscribe(output:J1)"}));
}

}  // namespace
}  // namespace kov::tui::testing

namespace kov::tui::testing {
namespace {

// The tab's lines as plain text, the open last line included.
std::vector<std::string> plain_lines(const TabContent& content) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < content.line_count(); ++i) lines.emplace_back(content.line(i).text);
  return lines;
}

TEST(DisplayTabs, OutputIsConvertedAsItArrives) {
  AppFixture f;
  open_display_tab(f.app, "J1", OutputStream::Stdout,
                   "\x1b[31mred\x1b[0m\n\a"
                   "bell",
                   false, true);
  const DisplayTab& tab = f.app.tabs.list[0];
  // The colour sequences and the bell are gone from the lines, while bytes() further down still
  // returns them unchanged.
  EXPECT_EQ(plain_lines(tab.content), (std::vector<std::string>{"red", "bell"}));
  EXPECT_EQ(tab.content.line(0).runs.size(), 1u);

  const DisplayTab copy = tab;  // a copy keeps what it had
  // The chunk continues the open last line: "bell" becomes "bell rings", and the line feed then
  // starts "more".
  f.event(protocol::event::OutputChunk{"J1", OutputStream::Stdout, " rings\nmore"});
  EXPECT_EQ(plain_lines(tab.content), (std::vector<std::string>{"red", "bell rings", "more"}));
  EXPECT_EQ(tab.content.bytes(), "\x1b[31mred\x1b[0m\n\abell rings\nmore");
  EXPECT_EQ(plain_lines(copy.content), (std::vector<std::string>{"red", "bell"}));

  // Opening the same target again replaces the whole content, so none of the earlier lines remain
  // in front of the snapshot.
  open_display_tab(f.app, "J1", OutputStream::Stdout, "snapshot", false, false);
  EXPECT_EQ(plain_lines(f.app.tabs.list[0].content), (std::vector<std::string>{"snapshot"}));
}

}  // namespace
}  // namespace kov::tui::testing
