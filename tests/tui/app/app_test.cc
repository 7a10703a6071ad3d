// The App's creation values and what connection changes, toggles, clear and quit do to it.

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "tui/app/tabs/display_tabs.h"

namespace kov::tui::testing {
namespace {

using protocol::EvalMode;

// Mode, mouse capture and the connected flag are held both by the App and by its parts, so the
// copies are checked to agree from the start.
TEST(App, CreationValues) {
  App app = make_app();
  EXPECT_EQ(app.terminal_width, 80);
  EXPECT_EQ(app.terminal_height, 24);
  EXPECT_FALSE(app.link.connected);
  EXPECT_FALSE(app.link.connection);
  EXPECT_EQ(app.mode, EvalMode::Job);
  EXPECT_EQ(app.focus, Focus::Input);
  EXPECT_EQ(app.sidebar_mode, SidebarMode::Auto);
  EXPECT_TRUE(app.mouse_capture);
  EXPECT_FALSE(app.should_quit);
  EXPECT_TRUE(app.main_view.records.empty());
  EXPECT_FALSE(app.kill_picker.open);
  EXPECT_FALSE(app.sidebar.focused);
  EXPECT_EQ(app.sidebar.mode, EvalMode::Job);
  EXPECT_FALSE(app.status_bar.connected);
  EXPECT_TRUE(app.status_bar.mouse_capture);
  EXPECT_TRUE(app.status_bar.idle);
  EXPECT_EQ(app.status_bar.mode, EvalMode::Job);
}

// The connection is installed by hand because connect() would take the start-up requests off the
// wire and answer them.
TEST(App, ConnectedSubscribesTheCoreChannelsAndRefreshesTheLists) {
  AppFixture f;
  f.app.link.connection = f.wire.handle();
  f.handle(app_event::Connected{});
  EXPECT_TRUE(f.app.link.connected);
  EXPECT_TRUE(f.app.status_bar.connected);
  EXPECT_FALSE(f.app.status_bar.idle);
  EXPECT_EQ(describe(f.sent()), (std::vector<std::string>{"Subscribe(jobs,crons,system)",
                                                          "Eval(:jobs)", "Eval(cron :crons)"}));
  // The three requests are still unanswered, which is also why the status bar is not idle above.
  EXPECT_EQ(f.app.link.pending_requests.size(), 3u);
}

// With the receiver gone the first enqueue is refused. A request that was not queued must not be
// left pending, since no reply would ever remove it and the status bar would stay busy.
TEST(App, ListRefreshStopsWhenJobsCannotBeQueued) {
  AppFixture f;
  f.app.link.connection = f.wire.handle();
  f.wire.close_writer();
  f.handle(app_event::Connected{});
  EXPECT_TRUE(f.sent().empty());
  EXPECT_TRUE(f.app.link.pending_requests.empty());
  EXPECT_TRUE(f.app.status_bar.idle);
}

// Covers all the state tied to a connection: pending requests, role requests, output
// subscriptions, the foreground attachment and the kill picker.
TEST(App, DisconnectedFinishesVisibleCommandsInIdOrderAndForgetsTheRest) {
  AppFixture f;
  f.connect();
  // Inserted as 7 before 3, so that records in the order "three", "seven" can come only from
  // sorting by id.
  f.app.link.pending_requests[7] =
      PendingRequest{std::nullopt, pending_kind::Command{}, "seven", {}};
  f.app.link.pending_requests[3] =
      PendingRequest{std::nullopt, pending_kind::Command{}, "three", {"w"}};
  // A background request has no visible command behind it, so it is dropped without a record;
  // hence two records below, not three.
  f.app.link.pending_requests[5] = background_request(pending_kind::OutputSubscribe{"J1"});
  f.app.link.subscribed_outputs = {"J2"};
  f.app.foreground = ForegroundAttachment{};
  f.app.link.pending_role_requests[9] = PendingRoleRequest{"J1", 1};
  f.app.kill_picker = KillPicker{true, 0};

  f.handle(app_event::Disconnected{});

  ASSERT_EQ(f.app.main_view.records.size(), 2u);
  EXPECT_EQ(f.app.main_view.records[0].input, "three");
  // Text already gathered for the request, here "w", is kept and comes before the transport error
  // with a blank line between. With nothing gathered the body is the error alone.
  EXPECT_EQ(f.app.main_view.records[0].body, "w\n\nError [transport]: kovd disconnected");
  EXPECT_EQ(f.app.main_view.records[1].input, "seven");
  EXPECT_EQ(f.app.main_view.records[1].body, "Error [transport]: kovd disconnected");
  EXPECT_EQ(f.app.main_view.records[1].status, RecordStatus::Error);
  EXPECT_TRUE(f.app.link.pending_requests.empty());
  EXPECT_TRUE(f.app.link.pending_role_requests.empty());
  EXPECT_TRUE(f.app.link.subscribed_outputs.empty());
  EXPECT_FALSE(f.app.foreground);
  EXPECT_FALSE(f.app.kill_picker.open);
  EXPECT_FALSE(f.app.link.connection);
  EXPECT_FALSE(f.app.link.connected);
  EXPECT_FALSE(f.app.status_bar.connected);
  EXPECT_TRUE(f.app.status_bar.idle);
}

// A failed attempt drops the link, but writes a note only into a dialog that is already open; it
// does not open one.
TEST(App, ReconnectFailedNotesTheDialogOnlyWhenItIsOpen) {
  AppFixture f;
  f.connect();
  f.app.link.pending_requests[4] = PendingRequest{std::nullopt, pending_kind::Command{}, "ls", {}};
  f.handle(app_event::ReconnectFailed{"refused"});
  EXPECT_FALSE(f.app.link.connected);
  EXPECT_FALSE(f.app.link.connection);
  EXPECT_EQ(f.app.link.pending_requests.size(), 1u);  // left for the next Disconnected
  EXPECT_FALSE(f.app.targets.dialog);

  f.app.targets.dialog = TargetsDialog{};
  f.handle(app_event::ReconnectFailed{"refused"});
  EXPECT_EQ(f.app.targets.dialog->note, "reconnect failed: refused; retrying");
  // With a target pending, the note names it. The pending name survives the failure, so a later
  // success can still make it current.
  f.app.targets.pending = "lab";
  f.handle(app_event::ReconnectFailed{"refused"});
  EXPECT_EQ(f.app.targets.dialog->note, "reconnect to `lab` failed: refused; retrying");
  EXPECT_EQ(f.app.targets.pending, "lab");
}

// On success the pending name moves to current_target and is cleared, and the start-up requests
// are sent again.
TEST(App, ReconnectedMakesThePendingTargetCurrent) {
  AppFixture f;
  f.app.link.current_target = "local";
  f.app.targets.pending = "lab";
  f.app.targets.dialog = TargetsDialog{};
  // A connection separate from f.wire, so finding the requests here proves that the App uses the
  // handle carried by the event.
  TestConnection second;
  f.handle(app_event::Reconnected{second.handle()});
  EXPECT_TRUE(f.app.link.connected);
  EXPECT_EQ(f.app.link.current_target, "lab");
  EXPECT_FALSE(f.app.targets.pending);
  EXPECT_EQ(f.app.targets.dialog->note, "connected to `lab`");
  EXPECT_EQ(describe(second.take()),
            (std::vector<std::string>{"Subscribe(jobs,crons,system)", "Eval(:jobs)",
                                      "Eval(cron :crons)"}));
}

// Clear does nothing while a request is outstanding, because its reply still has a record to land
// in. Once both replies are in, it empties records, tabs and card links and closes the targets
// dialog.
TEST(App, ClearWaitsForPendingRequests) {
  AppFixture f;
  f.connect();
  std::uint32_t id = f.submit("echo hi");
  // Sent with handle() because its id is not needed from the wire: ids are consecutive, so this
  // request is id + 1 below.
  f.handle(app_event::Submit{"offline-style record"});  // queued too
  f.sent();
  f.app.main_view.records.push_back(CommandRecord{"old"});
  f.app.cards.links.jobs["J1"] = 0;
  open_display_tab_for(f.app, display_target::Preview{"card:0", "record 0"}, "x");
  f.app.targets.dialog = TargetsDialog{};

  f.handle(app_event::Clear{});
  // Both the record and the tab are still there, since two requests are pending.
  EXPECT_EQ(f.app.main_view.records.size(), 1u);
  EXPECT_EQ(f.app.tabs.list.size(), 1u);

  f.respond(id, protocol::ok::EvalText{"hi"});
  f.respond(id + 1, protocol::ok::EvalText{"hi"});
  f.handle(app_event::Clear{});
  EXPECT_TRUE(f.app.main_view.records.empty());
  EXPECT_TRUE(f.app.tabs.list.empty());
  EXPECT_FALSE(f.app.tabs.active);
  EXPECT_TRUE(f.app.cards.links.jobs.empty());
  EXPECT_FALSE(f.app.targets.dialog);
  EXPECT_TRUE(f.app.status_bar.idle);
}

// The first toggle leaves Auto for the opposite of what Auto shows at that width: at 120 columns
// the sidebar is visible, so it becomes Hidden, and at 80 it is not, so it becomes Shown. Further
// toggles switch between those two and do not return to Auto.
TEST(App, TogglesAndSizes) {
  struct Case {
    std::uint16_t width;
    SidebarMode first;
  };
  for (Case c : {Case{120, SidebarMode::Hidden}, Case{80, SidebarMode::Shown}}) {
    AppFixture f;
    f.handle(app_event::Resize{c.width, 40});
    f.handle(app_event::ToggleSidebar{});
    EXPECT_EQ(f.app.sidebar_mode, c.first) << c.width;
    f.handle(app_event::ToggleSidebar{});
    EXPECT_NE(f.app.sidebar_mode, c.first);
    EXPECT_NE(f.app.sidebar_mode, SidebarMode::Auto);
  }

  AppFixture f;
  f.handle(app_event::ToggleMouseCapture{});
  EXPECT_FALSE(f.app.mouse_capture);
  EXPECT_FALSE(f.app.status_bar.mouse_capture);

  // The mode is copied into the input line, main view, sidebar and status bar, and one toggle must
  // change them all together.
  f.handle(app_event::ToggleMode{});
  EXPECT_EQ(f.app.mode, EvalMode::Cron);
  EXPECT_EQ(f.app.input_line.mode, EvalMode::Cron);
  EXPECT_EQ(f.app.main_view.mode, EvalMode::Cron);
  EXPECT_EQ(f.app.sidebar.mode, EvalMode::Cron);
  EXPECT_EQ(f.app.status_bar.mode, EvalMode::Cron);

  // While a foreground job is attached the toggle is ignored, so the mode stays Cron.
  f.app.foreground = ForegroundAttachment{};
  f.handle(app_event::ToggleMode{});
  EXPECT_EQ(f.app.mode, EvalMode::Cron);
}

// The job gets the terminal size less two columns and three rows, and at least one of each: 100x40
// becomes 98x37, while 1x2 is raised to 1x1. A default ForegroundAttachment has the controller
// role, so none is set here.
TEST(App, ResizeWhileAttachedAsControllerSendsTheScreenSize) {
  AppFixture f;
  f.connect();
  f.app.foreground = ForegroundAttachment{};
  f.handle(app_event::Resize{1, 2});
  EXPECT_EQ(f.app.terminal_width, 1);
  EXPECT_EQ(f.app.terminal_height, 2);
  f.handle(app_event::Resize{100, 40});
  EXPECT_EQ(describe(f.sent()), (std::vector<std::string>{"FgResize(1x1)", "FgResize(98x37)"}));
  EXPECT_TRUE(f.app.link.pending_requests.empty());  // never tracked

  // An observer does not decide the job's size, so its resize sends nothing.
  f.app.foreground->role = protocol::ForegroundRole::Observer;
  f.handle(app_event::Resize{90, 30});
  EXPECT_TRUE(f.sent().empty());
}

// A paste takes the focus back from the sidebar, and both the App's focus and the sidebar's own
// flag must change. With the kill picker open the pasted text is dropped.
TEST(App, PasteGoesToTheInputLineUnlessThePickerIsOpen) {
  AppFixture f;
  f.app.focus = Focus::Sidebar;
  f.app.sidebar.focused = true;
  f.handle(app_event::Paste{"ls -l"});
  EXPECT_EQ(f.app.input_line.text, "ls -l");
  EXPECT_EQ(f.app.focus, Focus::Input);
  EXPECT_FALSE(f.app.sidebar.focused);

  f.app.kill_picker = KillPicker{true, std::nullopt};
  f.handle(app_event::Paste{"more"});
  EXPECT_EQ(f.app.input_line.text, "ls -l");
}

// Opening the dialog closes the kill picker, so the two are not open at once.
TEST(App, ToggleTargetsClosesThePickerAndMovesFocus) {
  AppFixture f;
  f.app.kill_picker = KillPicker{true, std::nullopt};
  f.handle(app_event::ToggleTargets{});
  EXPECT_TRUE(f.app.targets.dialog);
  EXPECT_FALSE(f.app.kill_picker.open);
  EXPECT_EQ(f.app.focus, Focus::Main);
  f.handle(app_event::ToggleTargets{});
  EXPECT_FALSE(f.app.targets.dialog);
  // With an error showing, the toggle dismisses it and opens no dialog; it would take another
  // toggle to open one.
  f.app.targets.error = "bad config";
  f.handle(app_event::ToggleTargets{});
  EXPECT_FALSE(f.app.targets.error);
  EXPECT_FALSE(f.app.targets.dialog);
}

// Tick goes first to show that not every event ends the program. An input error quits just as Quit
// does and leaves no record.
TEST(App, QuitAndInputErrorEndTheProgram) {
  for (AppEvent event : {AppEvent(app_event::Quit{}), AppEvent(app_event::InputError{"eof"})}) {
    AppFixture f;
    f.handle(app_event::Tick{});
    EXPECT_FALSE(f.app.should_quit);
    f.handle(std::move(event));
    EXPECT_TRUE(f.app.should_quit);
    EXPECT_TRUE(f.app.main_view.records.empty());
  }
}

// The three replies share one attachment and differ in their outcome: an Ack is the wrong kind of
// reply, an error carries the daemon's own code, and a matching role change succeeds.
TEST(App, RoleRequestRepliesOtherThanAMatchingRoleChangeAreProtocolFailures) {
  AppFixture f;
  f.connect();
  ForegroundAttachment attachment;
  attachment.job_id = "J1";
  // The pending role requests below carry the same job id and attachment id, which is what ties a
  // reply to this attachment.
  attachment.attachment_id = 2;
  attachment.role = protocol::ForegroundRole::Observer;
  f.app.foreground = std::move(attachment);
  f.app.link.pending_role_requests[40] = PendingRoleRequest{"J1", 2};
  f.respond(40, protocol::ok::Ack{});
  EXPECT_EQ(f.app.foreground->status_text,
            "claim control failed [PROTOCOL]: daemon returned an unexpected role response");
  // Role failures show in the foreground status text and do not become records.
  EXPECT_TRUE(f.app.main_view.records.empty());

  f.app.link.pending_role_requests[41] = PendingRoleRequest{"J1", 2};
  f.respond_error(41, "BUSY", "taken");
  EXPECT_EQ(f.app.foreground->status_text, "claim control failed [BUSY]: taken");

  f.app.link.pending_role_requests[42] = PendingRoleRequest{"J1", 2};
  f.respond(42, protocol::ok::FgRoleChanged{"J1", 2, protocol::ForegroundRole::Controller, false});
  // Success also clears the failure text left by the previous reply.
  EXPECT_EQ(f.app.foreground->role, protocol::ForegroundRole::Controller);
  EXPECT_FALSE(f.app.foreground->status_text);
  // Each reply removed its entry, including the two that failed.
  EXPECT_TRUE(f.app.link.pending_role_requests.empty());
}

}  // namespace
}  // namespace kov::tui::testing
