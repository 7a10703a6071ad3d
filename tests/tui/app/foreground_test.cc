// The attached foreground job: attach, output, role and control changes, exit, and what keys,
// pastes and Ctrl+] send.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "common/logging.h"
#include "tests/common/count_of.h"
#include "tests/tui/term/key_events.h"
#include "tui/app/foreground/foreground_input.h"
#include "tui/term/input_decoder.h"

namespace kov::tui {
namespace {

using protocol::ForegroundRole;
using term::Key;
using term::KeyCode;
using term::KeyEvent;
using term::KeyModifiers;
using testing::AppFixture;
using testing::ctrl;
using testing::press;
using testing::SentRequest;
namespace ok = protocol::ok;
namespace event = protocol::event;
namespace request = protocol::request;

// Copies byte for byte, so control bytes stay in the text and a test can compare whole escape
// sequences.
std::string bytes_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A literal passed here ends at its first zero byte, because the view takes its length from the C
// string.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// "FgInput(...)", "FgResize(78x21)", "FgDetach", "FgClaimControl", "FgReleaseControl".
std::string describe_fg(const protocol::RequestPayload& payload) {
  if (const auto* input = std::get_if<request::FgInput>(&payload)) {
    return "FgInput(" + bytes_text(input->data) + ")";
  }
  if (std::holds_alternative<request::FgDetach>(payload)) return "FgDetach";
  if (std::holds_alternative<request::FgClaimControl>(payload)) return "FgClaimControl";
  if (std::holds_alternative<request::FgReleaseControl>(payload)) return "FgReleaseControl";
  // FgResize and requests that are not about the foreground go to the fixture's own describe().
  return testing::describe(payload);
}

// Keeps the order of sending, which the tests that mix keys with other requests depend on.
std::vector<std::string> describe_fg(const std::vector<SentRequest>& requests) {
  std::vector<std::string> out;
  for (const SentRequest& request : requests) out.push_back(describe_fg(request.payload));
  return out;
}

// The role decides what follows the reply: a Controller sends its screen size, an Observer sends
// nothing. Without a snapshot the screen starts blank.
protocol::ForegroundAttachmentInfo attachment_info(std::string id, std::uint64_t attachment_id,
                                                   ForegroundRole role, bool control_available,
                                                   std::string_view snapshot = "") {
  protocol::ForegroundAttachmentInfo info;
  info.id = std::move(id);
  info.attachment_id = attachment_id;
  info.role = role;
  info.control_available = control_available;
  info.snapshot = bytes_of(snapshot);
  return info;
}

// Each test starts connected and without an attachment. Both helpers drain the sent requests, so a
// later check sees just what came after them.
class ForegroundTest : public ::testing::Test {
 protected:
  ForegroundTest() { f.connect(); }

  // ":fg J1" answered with FgAttached; returns what was sent after the reply.
  std::vector<std::string> attach(protocol::ForegroundAttachmentInfo info) {
    f.respond(f.submit(":fg " + info.id), std::move(info));
    return describe_fg(f.sent());
  }
  std::vector<std::string> sent() { return describe_fg(f.sent()); }

  AppFixture f;
};

TEST_F(ForegroundTest, AttachFeedsTheSnapshotToAScreenSizedFromTheTerminal) {
  // A role request left over from another job, put there by hand. The new attachment has to clear
  // it, which is checked below.
  f.app.link.pending_role_requests[90] = PendingRoleRequest{"J0", 1};
  // The screen is two columns and three rows smaller than the terminal: 78 x 21 fits a terminal of
  // 80 x 24, as 88 x 17 fits 90 x 20 in a later test.
  EXPECT_EQ(attach(attachment_info("J1", 4, ForegroundRole::Controller, false, "$ \x1b[1mls")),
            (std::vector<std::string>{"FgResize(78x21)"}));
  ASSERT_TRUE(f.app.foreground);
  const ForegroundAttachment& attachment = *f.app.foreground;
  EXPECT_EQ(attachment.screen.columns(), 78);
  EXPECT_EQ(attachment.screen.rows(), 21);
  // The bold sequence in the snapshot is carried out by the screen and does not show up in its
  // text.
  EXPECT_EQ(attachment.screen.plain_text(), "$ ls");
  EXPECT_EQ(attachment.job_id, "J1");
  EXPECT_EQ(attachment.attachment_id, 4u);
  EXPECT_EQ(attachment.record, 0u);
  EXPECT_FALSE(attachment.status_text);
  EXPECT_TRUE(f.app.link.pending_role_requests.empty());
  EXPECT_EQ(f.last_record().status, RecordStatus::Streaming);

  // An observer says nothing about its size; a 1 x 1 terminal gives a 1 x 1 screen.
  f.handle(app_event::Resize{1, 1});
  // Taking the border off a 1 x 1 terminal would leave less than nothing, so both sides are held
  // to at least 1.
  EXPECT_EQ(f.app.foreground->screen.columns(), 1);
  EXPECT_EQ(f.app.foreground->screen.rows(), 1);
  // Drops what the resize made the controller of J1 send; otherwise it would be returned by the
  // attach below as if the observer had sent it.
  f.sent();
  EXPECT_TRUE(attach(attachment_info("J2", 5, ForegroundRole::Observer, true)).empty());
  EXPECT_EQ(f.app.foreground->job_id, "J2");
  EXPECT_EQ(f.app.foreground->screen.columns(), 1);
  EXPECT_EQ(f.app.foreground->screen.rows(), 1);
}

TEST_F(ForegroundTest, AnIdStartingWithAMakesNoAttachment) {
  attach(attachment_info("J1", 1, ForegroundRole::Observer, true));
  // The reply fills its own card as usual, but J1 stays attached: an id that starts with A must
  // not replace the running attachment.
  attach(attachment_info("A7", 2, ForegroundRole::Controller, true));
  EXPECT_EQ(f.app.foreground->job_id, "J1");
  EXPECT_EQ(f.last_record().body, "A7");
  EXPECT_EQ(f.last_record().status, RecordStatus::Streaming);
}

// Output has to match in job id and in attachment id. One of them alone is not enough, since a job
// can be attached again under a new number.
TEST_F(ForegroundTest, OutputReachesTheScreenOnlyWhenItMatches) {
  attach(attachment_info("J1", 3, ForegroundRole::Controller, false));
  f.event(event::FgOutput{"J1", 3, bytes_of("hello")});
  f.event(event::FgOutput{"J2", 3, bytes_of(" other job")});
  f.event(event::FgOutput{"J1", 4, bytes_of(" other attachment")});
  f.event(event::FgOutput{"", 0, bytes_of(" no ids")});
  EXPECT_EQ(f.app.foreground->screen.plain_text(), "hello");

  // Attachment id 0 also takes events that carry no job id.
  attach(attachment_info("J5", 0, ForegroundRole::Controller, false));
  // An empty job id is accepted because the attachment number is 0. The same event was ignored
  // above, when the number was 3.
  f.event(event::FgOutput{"", 0, bytes_of("anonymous")});
  f.event(event::FgControlChanged{"", 0, true});
  EXPECT_EQ(f.app.foreground->screen.plain_text(), "anonymous");
  EXPECT_TRUE(f.app.foreground->control_available);
}

// What a job may print reaches the screen without harm: a sequence of more parameters than the
// emulator library holds, and a snapshot or an output event of megabytes at once (each had
// crashed kov-tui). The job's last screen still goes to its card.
TEST_F(ForegroundTest, HostileAndHugeOutputIsShownAndKeptOnTheCard) {
  const std::string huge_line = std::string(3'000'000, 'x');
  attach(attachment_info("J1", 1, ForegroundRole::Controller, false, huge_line + "\r\nsnap"));
  // Three million characters without a line end wrap and scroll the screen many times. The cursor
  // ends on the last of the 21 rows, which is row 20 counted from 0.
  EXPECT_EQ(f.app.foreground->screen.cursor().row, 20);
  f.event(event::FgOutput{
      "J1", 1, bytes_of("\x1b[H\x1b[2Jbefore\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mafter")});
  // The output first homes the cursor and clears the screen, so nothing of the long line remains.
  // The overlong sequence leaves no characters between the two words.
  EXPECT_EQ(f.app.foreground->screen.plain_text(), "beforeafter");
  f.event(event::FgOutput{"J1", 1, bytes_of(huge_line + "\x1b[H\x1b[2J\x1b[mend")});
  EXPECT_EQ(f.app.foreground->screen.plain_text(), "end");
  f.event(event::FgExited{"J1", 1, "done"});
  EXPECT_FALSE(f.app.foreground);
  // Searched for rather than compared, because the card gets the formatted screen with its blank
  // cells and not the plain text.
  EXPECT_NE(f.last_record().body.find("end"), std::string::npos);
}

// Output and role replies of another attachment are ignored with a debug line that names both
// sides: the event's or reply's ids, then the attachment's.
TEST_F(ForegroundTest, IgnoredOutputAndRoleRepliesAreLoggedWithBothSidesIds) {
  ::setenv("KOV_LOG", "app=debug", 1);
  // KOV_LOG has to be set before this call. If another test in the process has already set up
  // logging, the level may not change, and the test skips itself instead of failing.
  common::init_logging();
  if (!common::log_enabled(common::LogLevel::Debug, "app")) {
    GTEST_SKIP() << "logging was set up earlier in this process";
  }
  // Attached before the capture begins, so that whatever the attach logs stays out of the text
  // that is searched.
  attach(attachment_info("J1", 3, ForegroundRole::Observer, false));
  ::testing::internal::CaptureStderr();
  f.event(event::FgOutput{"J2", 4, bytes_of("x")});
  f.respond(80, ok::FgRoleChanged{"J2", 5, ForegroundRole::Controller, false});
  const std::string logged = ::testing::internal::GetCapturedStderr();
  // Each line is looked for as a part of the output, so text in front of the level does not
  // matter, but the field order and the line end do.
  for (const std::string line : {
           "DEBUG app: ignoring foreign foreground output event_job_id=J2 event_attachment_id=4 "
           "attached_id=J1 active_attachment_id=3\n",
           "DEBUG app: ignoring stale foreground role response response_job_id=J2 "
           "response_attachment_id=5 attached_job_id=J1 active_attachment_id=3\n",
       }) {
    EXPECT_NE(logged.find(line), std::string::npos) << line << "in:\n" << logged;
  }
}

TEST_F(ForegroundTest, RoleChangesResizeOnlyWhenControlIsGained) {
  attach(attachment_info("J1", 2, ForegroundRole::Observer, true));
  // Planted so that the role reply can be seen to clear it.
  f.app.foreground->status_text = "old note";
  // No request was submitted under ids 77 to 79. A role reply is judged by its job and attachment
  // ids, not by a pending request.
  f.respond(77, ok::FgRoleChanged{"J1", 2, ForegroundRole::Controller, false});
  EXPECT_EQ(f.app.foreground->role, ForegroundRole::Controller);
  EXPECT_FALSE(f.app.foreground->control_available);
  EXPECT_FALSE(f.app.foreground->status_text);
  // An observer never told the daemon its size, so the size has to go out at the moment it gains
  // control.
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgResize(78x21)"}));

  f.respond(78, ok::FgRoleChanged{"J1", 2, ForegroundRole::Observer, true});
  EXPECT_EQ(f.app.foreground->role, ForegroundRole::Observer);
  // Giving up control changes nothing about the size, so no request follows.
  EXPECT_TRUE(sent().empty());

  // Stale: another attachment of the same job.
  f.respond(79, ok::FgRoleChanged{"J1", 1, ForegroundRole::Controller, false});
  EXPECT_EQ(f.app.foreground->role, ForegroundRole::Observer);
  EXPECT_TRUE(sent().empty());
}

TEST_F(ForegroundTest, ControlChangesFollowTheMatchingEvents) {
  attach(attachment_info("J1", 2, ForegroundRole::Observer, false));
  f.event(event::FgControlChanged{"J1", 2, true});
  EXPECT_TRUE(f.app.foreground->control_available);
  // The right job with the wrong attachment, then the wrong job with the right attachment: neither
  // may switch the flag off.
  f.event(event::FgControlChanged{"J1", 9, false});
  f.event(event::FgControlChanged{"J9", 2, false});
  EXPECT_TRUE(f.app.foreground->control_available);
  f.event(event::FgControlChanged{"J1", 2, false});
  EXPECT_FALSE(f.app.foreground->control_available);
}

TEST_F(ForegroundTest, ExitGivesTheCardItsStatusAndTheLastScreen) {
  struct Case {
    std::string reason;
    RecordStatus status;
  };
  // The reason is compared exactly: "done" and "detached" count as success, while "Done" with a
  // capital is an error like other text.
  for (const Case& c :
       {Case{"done", RecordStatus::Success}, Case{"detached", RecordStatus::Success},
        Case{"Done", RecordStatus::Error}, Case{"killed", RecordStatus::Error},
        Case{"exit code 2", RecordStatus::Error}}) {
    AppFixture g;
    g.connect();
    g.respond(g.submit(":fg J1"), attachment_info("J1", 6, ForegroundRole::Controller, false));
    // Two requests with the same attachment number but different jobs. The exit of J1 may drop the
    // first only, so the job id has to be compared too.
    g.app.link.pending_role_requests[50] = PendingRoleRequest{"J1", 6};
    g.app.link.pending_role_requests[51] = PendingRoleRequest{"J2", 6};
    g.event(event::FgOutput{"J1", 6, bytes_of("\x1b[32mok\x1b[m")});
    // Taken before the exit, because the exit ends the attachment and the screen goes with it.
    const std::string last_screen = g.app.foreground->screen.formatted_contents();
    const int rows = g.app.foreground->screen.rows();
    const int columns = g.app.foreground->screen.columns();

    g.event(event::FgExited{"J1", 7, c.reason});  // another attachment
    ASSERT_TRUE(g.app.foreground) << c.reason;
    g.event(event::FgExited{"J1", 6, c.reason});
    EXPECT_FALSE(g.app.foreground) << c.reason;
    EXPECT_EQ(g.last_record().status, c.status) << c.reason;
    EXPECT_EQ(g.last_record().body, last_screen) << c.reason;
    // The job sent "\x1b[32m" and the screen writes "\x1b[0;32m": the contents are produced from
    // the cells and are not a copy of the job's bytes.
    EXPECT_NE(last_screen.find("\x1b[0;32mok"), std::string::npos);
    // Every row of the screen is on the card whole, its trailing blank cells included.
    const std::string blank_row = "\r\n" + std::string(size_t(columns), ' ');
    // The job wrote on the first row alone, so each of the other rows is a line end followed by a
    // full width of spaces. For 21 rows that gives 20 matches.
    EXPECT_EQ(common::testing::count_of(last_screen, blank_row), size_t(rows - 1)) << c.reason;
    EXPECT_EQ(g.app.link.pending_role_requests.size(), 1u);
    EXPECT_EQ(g.app.link.pending_role_requests.count(51), 1u);
  }
}

TEST_F(ForegroundTest, RoleRequestsInFlightAreForgottenByANewAttachment) {
  attach(attachment_info("J1", 1, ForegroundRole::Observer, true));
  f.key(ctrl(U']'));
  std::vector<SentRequest> claim = f.sent();
  ASSERT_EQ(describe_fg(claim), (std::vector<std::string>{"FgClaimControl"}));
  // The same job under a new attachment number. The claim still in flight was made for number 1
  // and is forgotten here.
  attach(attachment_info("J1", 2, ForegroundRole::Observer, true));
  f.respond_error(claim[0].id, "BUSY", "taken");
  EXPECT_FALSE(f.app.foreground->status_text);
  // The same claim is answered a second time, now with success, to cover both outcomes. The reply
  // names attachment 1, so the observer of attachment 2 does not gain control.
  f.respond(claim[0].id, ok::FgRoleChanged{"J1", 1, ForegroundRole::Controller, false});
  EXPECT_EQ(f.app.foreground->role, ForegroundRole::Observer);
}

TEST(EncodeKeyForPty, KeysBecomeTerminalBytes) {
  struct Case {
    KeyEvent key;
    bool application_cursor;
    // Empty means that the key has no bytes for the job and nothing is to be sent, which is not
    // the same as an empty string.
    std::optional<std::string> bytes;
  };
  const KeyModifiers shift = KeyModifiers::Shift;
  const KeyModifiers alt = KeyModifiers::Alt;
  // Application cursor mode turns ESC [ into ESC O for the arrows, Home and End and leaves Enter
  // alone. Ctrl with a letter gives its place in the alphabet in either case: c is the third,
  // 0x03, and z the 26th, 0x1a. A digit or an accented letter with Ctrl gives nothing. Alt is
  // ignored, and other characters go out as UTF-8.
  const std::vector<Case> cases = {
      {press(Key::Backspace), false, "\x7f"},
      {press(Key::Enter), false, "\r"},
      {press(Key::Tab), false, "\t"},
      {press(Key::BackTab, shift), false, "\x1b[Z"},
      {press(Key::Delete), false, "\x1b[3~"},
      {press(Key::Esc), false, "\x1b"},
      {press(Key::Up), false, "\x1b[A"},
      {press(Key::Down), false, "\x1b[B"},
      {press(Key::Right), false, "\x1b[C"},
      {press(Key::Left), false, "\x1b[D"},
      {press(Key::Home), false, "\x1b[H"},
      {press(Key::End), false, "\x1b[F"},
      {press(Key::Up), true, "\x1bOA"},
      {press(Key::Down), true, "\x1bOB"},
      {press(Key::Right), true, "\x1bOC"},
      {press(Key::Left), true, "\x1bOD"},
      {press(Key::Home), true, "\x1bOH"},
      {press(Key::End), true, "\x1bOF"},
      {press(Key::Up, shift), false, "\x1b[A"},
      {press(Key::Enter), true, "\r"},
      {ctrl(U'c'), false, "\x03"},
      {ctrl(U'C'), false, "\x03"},
      {ctrl(U'a'), false, "\x01"},
      {ctrl(U'z'), false, "\x1a"},
      {ctrl(U'1'), false, std::nullopt},
      {ctrl(U'\u00e9'), false, std::nullopt},
      {press(KeyCode::character(U'x'), alt), false, "x"},
      {press(KeyCode::character(U'X'), shift), false, "X"},
      {press(KeyCode::character(U'\u00e9')), false, "\xc3\xa9"},
      {press(KeyCode::character(U'\U0001F600')), false, "\xf0\x9f\x98\x80"},
      {press(Key::PageUp), false, std::nullopt},
      {press(Key::PageDown), false, std::nullopt},
      {press(Key::Insert), false, std::nullopt},
      {press(KeyCode::function(5)), false, std::nullopt},
      {press(Key::Null), false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The key and the character are printed as numbers, since many of them have no visible form.
    EXPECT_EQ(encode_key_for_pty(c.key, c.application_cursor), c.bytes)
        << int(c.key.code.key) << " " << uint32_t(c.key.code.ch);
  }
}

TEST_F(ForegroundTest, TheControllerTypesIntoTheJobInItsCursorMode) {
  attach(attachment_info("J1", 1, ForegroundRole::Controller, false));
  f.key(press(Key::Up));
  // Ctrl+C and Ctrl+D belong to the job while it is attached; the checks at the end confirm that
  // the program neither quits nor opens its kill picker.
  f.key(ctrl(U'c'));
  f.key(ctrl(U'd'));
  f.key(ctrl(U'1'));
  f.key(press(KeyCode::character(U'x'), KeyModifiers::Alt));
  f.key(press(Key::F));
  // Each key is a request of its own, because the fixture's key() also flushes, unlike the plain
  // handle() of the next tests. Ctrl+1 and the function key have no bytes and leave no empty
  // request behind.
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgInput(\x1b[A)", "FgInput(\x03)", "FgInput(\x04)",
                                              "FgInput(x)"}));
  // The job switches its terminal to application cursor keys. The screen keeps that mode, and the
  // next Up is encoded by it.
  f.event(event::FgOutput{"J1", 1, bytes_of("\x1b[?1h")});
  f.key(press(Key::Up));
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgInput(\x1bOA)"}));
  EXPECT_TRUE(f.app.link.pending_requests.empty());  // never tracked
  EXPECT_FALSE(f.app.should_quit);
  EXPECT_FALSE(f.app.kill_picker.open);
}

// Keys handled before one frame (a fast terminal, a debug write-chars) go out as one FgInput:
// one request per key overran the writer queue of 64 and lost the rest.
TEST_F(ForegroundTest, KeysBeforeOneFrameReachTheJobWholeAsOneInput) {
  attach(attachment_info("J1", 1, ForegroundRole::Controller, false));
  std::string typed;
  for (int i = 0; i < 400; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    // handle() passes the key on without drawing a frame, so the bytes gather until the flush.
    f.handle(app_event::Key{press(KeyCode::character(static_cast<unsigned char>(c)))});
    typed += c;
  }
  // A key that becomes an escape sequence joins the same buffer as the letters and keeps its place
  // after them.
  f.handle(app_event::Key{press(Key::Up)});
  EXPECT_TRUE(sent().empty());  // nothing before the frame
  flush_foreground_input(f.app);
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgInput(" + typed + "\x1b[A)"}));
  // The first flush emptied the buffer, so a second one sends nothing, not even an empty input.
  flush_foreground_input(f.app);
  EXPECT_TRUE(sent().empty());

  // However many come before one frame, a request holds no more than 64 KiB of them.
  std::string many;
  // 70,000 digits of one byte each split into 65,536 and 4,464, which makes two requests.
  for (int i = 0; i < 70'000; ++i) {
    f.handle(app_event::Key{press(KeyCode::character(U'0' + i % 10))});
    many += static_cast<char>('0' + i % 10);
  }
  flush_foreground_input(f.app);
  std::vector<std::string> requests = sent();
  ASSERT_EQ(requests.size(), 2u);
  // The description adds the nine characters of "FgInput()" to the 65,536 bytes of data.
  EXPECT_EQ(requests[0].size(), std::string("FgInput()").size() + 64 * 1024);
  // Takes the closing bracket off the first request and the opening text off the second, then
  // joins them. This shows that no byte is lost, doubled or moved at the cut.
  EXPECT_EQ(requests[0].substr(0, requests[0].size() - 1) +
                requests[1].substr(std::string("FgInput(").size()),
            "FgInput(" + many + ")");
}

// Whatever else comes between the keys of one frame is sent after the keys before it and
// before the keys after it.
TEST_F(ForegroundTest, KeysKeepTheirPlaceAmongOtherRequests) {
  attach(attachment_info("J1", 1, ForegroundRole::Controller, true));
  // Uses handle() and not the fixture's key(), which would flush after each key and hide a mistake
  // in the order.
  auto key = [&](char32_t c) { f.handle(app_event::Key{press(KeyCode::character(c))}); };
  key(U'a');
  f.handle(app_event::Paste{"P"});
  key(U'b');
  key(U'c');
  f.handle(app_event::Resize{90, 20});
  key(U'd');
  // A controller's Ctrl+] asks to release control. Its role stays Controller until the reply
  // arrives, so the "e" after it is still sent.
  f.handle(app_event::Key{ctrl(U']')});
  key(U'e');
  // Asking to detach does not end the attachment, so the "f" that follows is still accepted and
  // waits in the buffer.
  f.handle(app_event::Key{ctrl(U'z')});
  key(U'f');
  // The paste, the resize, the release and the detach each push out the keys before them. "f" is
  // missing because nothing has come after it yet.
  EXPECT_EQ(sent(),
            (std::vector<std::string>{"FgInput(a)", "FgInput(P)", "FgInput(bc)", "FgResize(88x17)",
                                      "FgInput(d)", "FgReleaseControl", "FgInput(e)", "FgDetach"}));
  // The job leaves: what was typed for it goes out before the attachment ends.
  f.event(event::FgExited{"J1", 1, "done"});
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgInput(f)"}));
  EXPECT_FALSE(f.app.foreground);
}

TEST_F(ForegroundTest, AnObserverOnlyDetachesCopiesAndTogglesControl) {
  attach(attachment_info("J1", 1, ForegroundRole::Observer, true));
  // Ctrl+C is dropped like the other keys: an observer must not be able to interrupt a job it does
  // not control.
  for (KeyEvent event : {press(Key::Up), ctrl(U'c'), press(KeyCode::character(U'q'))}) f.key(event);
  f.handle(app_event::Paste{"ls"});
  EXPECT_TRUE(sent().empty());
  f.key(ctrl(U'z'));
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgDetach"}));
  EXPECT_TRUE(f.app.foreground);  // until the daemon reports the exit
}

TEST_F(ForegroundTest, PastesAreBracketedWhenTheJobAskedForIt) {
  attach(attachment_info("J1", 1, ForegroundRole::Controller, false));
  f.handle(app_event::Paste{"ls"});
  // An empty paste is still sent, as an input without data.
  f.handle(app_event::Paste{""});
  // Turns on bracketed paste. From here on the screen knows the mode, and a paste is wrapped in
  // the start and end marks 200~ and 201~.
  f.event(event::FgOutput{"J1", 1, bytes_of("\x1b[?2004h")});
  f.handle(app_event::Paste{"ls"});
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgInput(ls)", "FgInput()",
                                              "FgInput(\x1b[200~ls\x1b[201~)"}));
}

// From the terminal's bytes to where the paste goes: the input line gets line feeds for the
// line ends, an attached job gets the text as the terminal sent it.
TEST_F(ForegroundTest, PastedLineEndsBecomeLineFeedsOnlyInTheInputLine) {
  // In the third case "\r", "\r\n", "\n" and "\r" are each one line end. A pair counts once only
  // as "\r\n", so "\n\r" gives two line feeds.
  struct Case {
    std::string text, in_input;
  } cases[] = {
      {"echo one\r\necho two", "echo one\necho two"},
      {"echo one\recho two\r", "echo one\necho two\n"},
      {"a\r\r\nb\n\rc", "a\n\nb\n\nc"},
      {"no line end", "no line end"},
  };
  // Runs the text through the real decoder between the paste marks, so the test also covers that
  // line ends inside a paste are not taken for Enter keys.
  auto decoded_paste = [](const std::string& text) {
    term::InputDecoder decoder;
    std::vector<term::Event> events;
    decoder.feed("\x1b[200~" + text + "\x1b[201~", events);
    EXPECT_EQ(events.size(), 1u);
    // Falls back to null when no event was decoded, so that a failed check above does not turn
    // into a read past the end.
    const auto* paste = events.empty() ? nullptr : std::get_if<term::PasteEvent>(&events[0]);
    return paste ? paste->text : std::string();
  };
  for (const Case& c : cases) {
    // Starts each case with an empty input line; otherwise the pastes would pile up.
    f.app.input_line = InputLine{};
    f.handle(app_event::Paste{decoded_paste(c.text)});
    EXPECT_EQ(f.app.input_line.text, c.in_input);
  }
  // Attaching has to wait until the first loop is done, because from now on pastes go to the job
  // and no longer to the input line.
  attach(attachment_info("J1", 1, ForegroundRole::Controller, false));
  for (const Case& c : cases) {
    f.handle(app_event::Paste{decoded_paste(c.text)});
    EXPECT_EQ(sent(), (std::vector<std::string>{"FgInput(" + c.text + ")"}));
  }
}

TEST_F(ForegroundTest, CtrlBracketClaimsAndReleasesOneRequestAtATime) {
  attach(attachment_info("J1", 3, ForegroundRole::Observer, true));
  f.app.foreground->status_text = "old note";
  f.key(ctrl(U']'));
  // The second press finds the claim still unanswered and sends nothing, so one claim goes out for
  // two presses.
  f.key(ctrl(U']'));
  std::vector<SentRequest> claim = f.sent();
  ASSERT_EQ(describe_fg(claim), (std::vector<std::string>{"FgClaimControl"}));
  EXPECT_FALSE(f.app.foreground->status_text);
  // Gives the role that was asked for, not the present one, and only for the attachment that
  // asked; number 4 has nothing pending.
  EXPECT_EQ(pending_role_change(f.app, "J1", 3), ForegroundRole::Controller);
  EXPECT_EQ(pending_role_change(f.app, "J1", 4), std::nullopt);

  f.respond(claim[0].id, ok::FgRoleChanged{"J1", 3, ForegroundRole::Controller, false});
  EXPECT_EQ(f.app.foreground->role, ForegroundRole::Controller);
  EXPECT_EQ(pending_role_change(f.app, "J1", 3), std::nullopt);
  EXPECT_EQ(sent(), (std::vector<std::string>{"FgResize(78x21)"}));

  f.key(ctrl(U']'));
  std::vector<SentRequest> release = f.sent();
  ASSERT_EQ(describe_fg(release), (std::vector<std::string>{"FgReleaseControl"}));
  // The observer role is pending while the attachment still counts as controller. It changes with
  // the reply, not with the key press.
  EXPECT_EQ(pending_role_change(f.app, "J1", 3), ForegroundRole::Observer);
  f.respond_error(release[0].id, "NOPE", "not now");
  // A refused release leaves the role as it was and shows the error's code and message in the
  // status text.
  EXPECT_EQ(f.app.foreground->status_text, "release control failed [NOPE]: not now");
  EXPECT_EQ(f.app.foreground->role, ForegroundRole::Controller);
}

TEST_F(ForegroundTest, CtrlBracketExplainsWhyNothingWasSent) {
  attach(attachment_info("J1", 3, ForegroundRole::Observer, false));
  f.key(ctrl(U']'));
  // The flag says that control is not to be had, so the key is answered on the spot and no request
  // is made.
  EXPECT_EQ(f.app.foreground->status_text, "control is currently busy");
  EXPECT_TRUE(sent().empty());

  f.app.foreground->control_available = true;
  // Fills the writer queue so that the next send fails even though the connection is still there.
  f.wire.fill();
  f.key(ctrl(U']'));
  EXPECT_EQ(f.app.foreground->status_text, "claim control failed: writer queue is full");
  // A request that could not be queued must not stay pending: it would get no reply and would
  // block later presses of Ctrl+].
  EXPECT_TRUE(f.app.link.pending_role_requests.empty());

  f.app.foreground->role = ForegroundRole::Controller;
  // Takes the connection away while the attachment remains, which gives the offline message
  // instead of the one about the full queue.
  f.app.link.connection.reset();
  f.key(ctrl(U']'));
  EXPECT_EQ(f.app.foreground->status_text, "release control failed: kovd is offline");
  f.key(ctrl(U'z'));  // offline: dropped without a word
  f.key(press(KeyCode::character(U'x')));
  // The text is still that of the failed release: neither the detach key nor the typed character
  // replaced it.
  EXPECT_EQ(f.app.foreground->status_text, "release control failed: kovd is offline");
}

}  // namespace
}  // namespace kov::tui
