// The foreground view: the job's screen in a cyan block under its title, the cursor, the footer.

#include "tui/view/foreground_view.h"

#include <gtest/gtest.h>

#include "tests/tui/view/screen_text.h"

namespace kov::tui::testing {
namespace {

using protocol::ForegroundRole;
using term::Color;
using term::Modifier;

// Attached to J3 as `role` on a 24 x 6 terminal (a 22 x 3 job screen) showing `bytes`.
App attached_app(ForegroundRole role, bool control_available, std::string_view bytes) {
  // The attachment is built on its own and moved into `app.foreground` last. The cases below find
  // it there through `->` and change it further before they draw.
  App app = make_app();
  app.terminal_width = 24;
  app.terminal_height = 6;
  ForegroundAttachment attachment;
  attachment.job_id = "J3";
  attachment.attachment_id = 9;
  attachment.role = role;
  attachment.control_available = control_available;
  // The emulator takes rows first, then columns, the reverse of the width and height order used by
  // `draw`. 22 columns are 24 less the two borders; 3 rows are 6 less the two borders and the
  // footer. Feeding must come after this assignment, which replaces the whole emulator and
  // whatever it held.
  attachment.screen = TerminalEmulator(3, 22);
  attachment.screen.feed(bytes);
  app.foreground = std::move(attachment);
  return app;
}

// The buffer's size is given apart from the app's 24 x 6 terminal, and the expected screens below
// follow the buffer: 120 columns leave room for long footers, 12 columns cut the block.
term::Buffer draw(const App& app, std::uint16_t width, std::uint16_t height) {
  term::Buffer buffer(term::Rect{0, 0, width, height});
  draw_foreground_view(app, buffer);
  return buffer;
}

TEST(ForegroundView, TheJobScreenFillsTheBlockAboveTheFooter) {
  // The trailing CSI ? 25 l hides the cursor. Left visible, it would stand after "a  b" and draw a
  // block at cell (5, 2), so the rows below would not match.
  App app = attached_app(ForegroundRole::Controller, false, "$ ls\r\na  b\x1b[?25l");
  const term::Buffer screen = draw(app, 24, 6);
  // The footer is one line cut at the buffer's edge: " [control] Ctrl+] releas" is exactly 24
  // columns of the longer text spelled out in the next test.
  EXPECT_EQ(screen_rows(screen), text_rows(R"(
┌ FG J3 · CONTROL ─────┐|
│$ ls                  │|
│a  b                  │|
│                      │|
└──────────────────────┘|
 [control] Ctrl+] releas|
)"));
  EXPECT_EQ(screen.cell(0, 0).fg, Color::Cyan);
  EXPECT_EQ(screen.cell(3, 0).fg, Color::Cyan);  // the title has the border's colour
  EXPECT_EQ(screen.cell(0, 5).fg, Color::White);
  EXPECT_EQ(screen.cell(0, 5).bg, Color::DarkGray);
  EXPECT_EQ(screen.cell(23, 5).bg, Color::DarkGray);
}

TEST(ForegroundView, TitleAndFooterFollowRoleControlAndNotes) {
  struct Case {
    ForegroundRole role;
    bool control_available;
    // The role asked for but not yet granted. While it is set, the footer names the claim or
    // release in progress in place of the Ctrl+] hint, and the title keeps showing the present
    // role.
    std::optional<ForegroundRole> pending;
    bool truncated;
    std::optional<std::string> session;
    std::optional<std::string> status;
    std::string title;
    std::string footer;
  };
  const std::vector<Case> cases = {
      {ForegroundRole::Controller, false, std::nullopt, false, std::nullopt, std::nullopt,
       " FG J3 · CONTROL ", " [control] Ctrl+] release control  ·  Ctrl+Y copy  ·  Ctrl+Z detach "},
      {ForegroundRole::Observer, true, std::nullopt, false, std::nullopt, std::nullopt,
       " FG J3 · WATCH · control available ",
       " [watch · control available] Ctrl+] take control  ·  Ctrl+Y copy  ·  Ctrl+Z detach "},
      {ForegroundRole::Observer, false, std::nullopt, true, "work", "control is currently busy",
       " FG session:work · J3 · WATCH · control busy · partial history ",
       " [watch · control busy]  ·  Ctrl+Y copy  ·  Ctrl+Z detach  ·  history truncated  ·  "
       "control is currently busy "},
      {ForegroundRole::Observer, false, ForegroundRole::Controller, false, std::nullopt,
       std::nullopt, " FG J3 · WATCH · control busy ",
       " [watch · claiming control…]  ·  Ctrl+Y copy  ·  Ctrl+Z detach "},
      {ForegroundRole::Controller, false, ForegroundRole::Observer, false, std::nullopt,
       std::nullopt, " FG J3 · CONTROL ",
       " [control · releasing control…]  ·  Ctrl+Y copy  ·  Ctrl+Z detach "},
  };
  for (const Case& c : cases) {
    App app = attached_app(c.role, c.control_available, "");
    // One flag shows in two places: "partial history" in the title and "history truncated" in the
    // footer.
    app.foreground->snapshot_truncated = c.truncated;
    app.foreground->status_text = c.status;
    app.link.session_name = c.session;
    // Job J3 and attachment 9 are the ids `attached_app` sets, so this request belongs to the
    // attachment drawn. The entry for attachment 8 has the same job and must change nothing, which
    // the cases without `pending` show.
    if (c.pending) app.link.pending_role_requests[4] = PendingRoleRequest{"J3", 9, *c.pending};
    app.link.pending_role_requests[2] = PendingRoleRequest{"J3", 8};  // another attachment's
    // The longest footer in the table takes 110 columns, so a width of 120 shows every one whole.
    const term::Buffer screen = draw(app, 120, 6);
    // `size()` counts bytes and the call takes columns. " FG J3 · CONTROL " is 17 columns but 18
    // bytes, because "·" has two, so the text read runs one column into the border and `substr`
    // trims it back.
    EXPECT_EQ(screen_text(screen, 1, 0, std::uint16_t(c.title.size())).substr(0, c.title.size()),
              c.title);
    EXPECT_EQ(screen_rows(screen)[5].substr(0, c.footer.size()), c.footer);
  }
}

TEST(ForegroundView, CellsKeepTheirColoursAndAttributes) {
  // Each SGR sequence after the first starts with a reset, so no attribute leaks into the next
  // letter, until the 32 before "x". The literal is split after \xad because a hex escape takes
  // every hex digit that follows, and "e" is one.
  App app = attached_app(ForegroundRole::Controller, false,
                         "\x1b[1;31ma\x1b[0;2;3;4;38;5;200;48;2;1;2;3mb\x1b[0;7mc\x1b[0;5;9md"
                         "\x1b[m\xe4\xb8\xad"
                         "e\x1b[32mx\xcc\x81\x1b[?25l");
  const term::Buffer screen = draw(app, 24, 6);
  EXPECT_EQ(screen.cell(1, 1).symbol(), "a");
  // SGR 31 becomes palette index 1 and SGR 32 index 2: the code less 30.
  EXPECT_EQ(screen.cell(1, 1).fg, Color::indexed(1));
  EXPECT_EQ(screen.cell(1, 1).bg, Color::Reset);
  EXPECT_EQ(screen.cell(1, 1).modifiers, Modifier::Bold);
  EXPECT_EQ(screen.cell(2, 1).fg, Color::indexed(200));
  EXPECT_EQ(screen.cell(2, 1).bg, Color::rgb(1, 2, 3));
  EXPECT_EQ(screen.cell(2, 1).modifiers, Modifier::Dim | Modifier::Italic | Modifier::Underlined);
  EXPECT_EQ(screen.cell(3, 1).modifiers, Modifier::Reversed);
  EXPECT_EQ(screen.cell(4, 1).modifiers, Modifier::None);  // blink and strike not drawn
  EXPECT_EQ(screen.cell(5, 1).symbol(), "\xe4\xb8\xad");
  // "中" is two columns wide and takes cells 5 and 6, so "e" lands in cell 7.
  EXPECT_EQ(screen.cell(7, 1).symbol(), "e");
  EXPECT_EQ(screen.cell(7, 1).fg, Color::Reset);
  EXPECT_EQ(screen.cell(8, 1).symbol(), "x\xcc\x81");  // with its combining mark
  EXPECT_EQ(screen.cell(8, 1).fg, Color::indexed(2));
  // Green is still the current colour here, but it belongs only to cells that were written, so the
  // blank after "x" keeps the default.
  EXPECT_EQ(screen.cell(9, 1).symbol(), " ");
  EXPECT_EQ(screen.cell(9, 1).fg, Color::Reset);
}

// Reverse video (CSI ? 5 h, as a visual bell sends it) shows every cell of the job's screen with
// its reverse attribute flipped, blank ones too, until CSI ? 5 l.
TEST(ForegroundView, ReverseVideoReversesEveryCell) {
  // The cursor is hidden because it would otherwise stand on cell (3, 1), one of the blanks
  // checked for the flipped attribute.
  App app = attached_app(ForegroundRole::Controller, false, "a\x1b[7mb\x1b[m\x1b[?25l\x1b[?5h");
  term::Buffer screen = draw(app, 24, 6);
  EXPECT_EQ(screen.cell(1, 1).modifiers, Modifier::Reversed);
  EXPECT_EQ(screen.cell(2, 1).modifiers, Modifier::None);
  EXPECT_EQ(screen.cell(3, 1).modifiers, Modifier::Reversed);
  EXPECT_EQ(screen.cell(22, 3).modifiers, Modifier::Reversed);
  EXPECT_EQ(screen.cell(0, 1).modifiers, Modifier::None);  // the block's border is ours

  // The same screen goes on from where it was. "b" is reversed again without being sent again, so
  // the mode changes how cells are shown and not what they hold.
  app.foreground->screen.feed("\x1b[?5l");
  screen = draw(app, 24, 6);
  EXPECT_EQ(screen.cell(1, 1).modifiers, Modifier::None);
  EXPECT_EQ(screen.cell(2, 1).modifiers, Modifier::Reversed);
  EXPECT_EQ(screen.cell(22, 3).modifiers, Modifier::None);
}

TEST(ForegroundView, TheCursorShowsReversedOrAsABlock) {
  // CSI row ; column H counts from 1, and the block's border takes one cell on each side, so the
  // numbers match the buffer's: 1;2 is cell (2, 1), the "b".
  App app = attached_app(ForegroundRole::Controller, false, "ab\x1b[1;2H");
  term::Buffer screen = draw(app, 24, 6);
  EXPECT_EQ(screen.cell(2, 1).symbol(), "b");
  EXPECT_EQ(screen.cell(2, 1).modifiers, Modifier::Reversed);
  EXPECT_EQ(screen.cell(1, 1).modifiers, Modifier::None);

  app.foreground->screen.feed("\x1b[2;5H");
  screen = draw(app, 24, 6);
  // A reversed blank is not what is expected here: on an empty cell the cursor is a full block
  // glyph in gray.
  EXPECT_EQ(screen.cell(5, 2).symbol(), "█");
  EXPECT_EQ(screen.cell(5, 2).fg, Color::Gray);

  app.foreground->screen.feed("\x1b[?25l");
  screen = draw(app, 24, 6);
  EXPECT_EQ(screen.cell(5, 2).symbol(), " ");

  // A job screen larger than the block is cut, and a cursor outside the block is not drawn.
  app.foreground->screen.feed("\x1b[?25h\x1b[3;20H");
  // The emulator stays 22 x 3, and only the drawing is cut. A 12 x 5 buffer leaves 10 x 2 cells
  // inside the border, so the cursor at column 20 of row 3 falls outside both ways.
  screen = draw(app, 12, 5);
  EXPECT_EQ(screen_rows(screen), text_rows(R"(
┌ FG J3 · C┐|
│ab        │|
│          │|
└──────────┘|
 [control] C|
)"));
}

}  // namespace
}  // namespace kov::tui::testing
