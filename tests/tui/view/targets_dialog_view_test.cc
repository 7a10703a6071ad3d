/*
 * Puts a ready-made TargetsDialog into an App and checks the drawn text, the key help in the
 * bottom border and the hint line. The point is that both places offer the same keys: Enter
 * depends on whether the selected row can be used, and R on a pending reconnect offer. One App is
 * drawn twice, first with an unusable row selected and then with a usable one.
 */
#include <gtest/gtest.h>

#include "tests/tui/view/screen_text.h"
#include "tui/view/hint_line.h"

namespace kov::tui::testing {
namespace {

using client::ProfileEntry;
using client::ProfileKind;
using client::ProfileSource;

// 82 by 78 percent of 80x24: columns 7 to 72, rows 3 to 21; the text starts at (8, 4) and its
// key help line takes two rows.
TEST(TargetsDialogView, ShowsTheDialogTextAndOffersWhatEnterAndRDo) {
  App app = make_app();
  // This name matches the first row, which is therefore tagged "session" in the list.
  app.link.current_target = "local";
  TargetsDialog dialog;
  dialog.source_path = "/etc/kov/client.toml";
  // A row takes two lines on the screen, name with tags and then the detail text, so the first
  // entry starts at row 13 and the second at row 15.
  dialog.rows = {
      ProfileEntry{"local", "socket: /run/kovd.sock", ProfileKind{ProfileKind::Unix},
                   ProfileSource::Local},
      ProfileEntry{"tcpbox", "unrecognized transport kind", ProfileKind{ProfileKind::Other, "tcp"},
                   ProfileSource::Configured},
  };
  dialog.selected = 1;
  // The App gets a copy, so the later changes must go through app.targets.dialog; changing the
  // local variable would have no effect on the screen.
  app.targets.dialog = dialog;
  term::Buffer screen = draw_screen(app, 80, 24);
  EXPECT_EQ(screen_text(screen, 7, 4, 66),
            "│source: /etc/kov/client.toml                                    │");
  EXPECT_EQ(screen_text(screen, 7, 8, 66),
            "│selection: tcpbox (press Enter to save for next launch)         │");
  EXPECT_EQ(screen_text(screen, 7, 13, 66),
            "│  local (unix) [session, default, permanent]                    │");
  EXPECT_EQ(screen_text(screen, 7, 15, 66),
            "│> tcpbox (tcp) [selected, configured, invalid]                  │");
  EXPECT_EQ(screen_text(screen, 7, 16, 66),
            "│    unrecognized transport kind                                 │");
  // The border is column 7 and the marker with its space 8 and 9, so column 10 is the first letter
  // of the name.
  EXPECT_EQ(screen.cell(10, 15).fg, term::Color::White);
  // The selected row is no usable target: Enter offers nothing.
  EXPECT_EQ(screen_text(screen, 7, 21, 29), "└ Ctrl+R reload   Esc close ─");
  EXPECT_EQ(hint_text(app),
            "Targets: Up/Down/Home/End select  •  Ctrl+R reload  •  Esc/Ctrl+T close  •  Ctrl+Y "
            "copy  •  Shift+Tab mode");

  // Selecting "local" brings in the Enter entries, and the reconnect offer adds the R entry at the
  // end of the hint. The border names just the Enter entry.
  app.targets.dialog->selected = 0;
  app.targets.dialog->reconnect_offer = "local";
  app.targets.dialog->note = "saved";
  screen = draw_screen(app, 80, 24);
  EXPECT_EQ(screen_text(screen, 7, 21, 42), "└ Enter save   Ctrl+R reload   Esc close ─");
  EXPECT_EQ(screen_text(screen, 7, 18, 66),
            "│note: saved                                                     │");
  EXPECT_EQ(hint_text(app),
            "Targets: Up/Down/Home/End select  •  Enter save default  •  Ctrl+R reload  •  "
            "Esc/Ctrl+T close  •  Ctrl+Y copy  •  Shift+Tab mode  •  R reconnect now");
}

}  // namespace
}  // namespace kov::tui::testing
