#include "tui/emulator/terminal_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov::tui {
namespace {

struct ModesCase {
  std::vector<std::string> chunks;  // fed one after another
  bool application_cursor;
  bool bracketed_paste;
};

TEST(TerminalModes, FollowsTheCursorAndPasteModesThroughChunks) {
  const std::vector<ModesCase> cases = {
      {{"\x1b[?1h"}, true, false},
      {{"\x1b[?2004h"}, false, true},
      {{"\x1b[?1;2004h"}, true, true},
      {{"\x1b[?1049;1h"}, true, false},
      {{"\x1b[?1h", "\x1b[?1l"}, false, false},
      {{"\x1b[?20", "04h"}, false, true},
      {{"\x1b", "[", "?", "1", "h"}, true, false},
      {{"\x1b[?1h\x1b[?2004h",
        "\x1b"
        "c"},
       false,
       false},                                             // full reset
      {{"\x1b[?1h\x1b[?2004h", "\x1b[!p"}, false, false},  // soft reset
      {{"\x1b[1h"}, false, false},                         // not a private mode
      {{"\x1b[?1$h"}, false, false},                       // an intermediate: another sequence
      {{"\x1b]0;\x1b[?1h\x07"}, false, false},             // inside a title
      {{"\x1b]0;title\x1b\\\x1b[?1h"}, true, false},       // after a terminated title
      {{"\x1bP\x1b[?2004h\x1b\\"}, false, false},          // inside a DCS
      {{"\x1b[?1\x18h"}, false, false},                    // cancelled
      {{"\x1b[?" + std::string(200, '1') + "h"}, false, false},  // too long to be ours
      {{"\x1b(B\x1b[?1h"}, true, false},                         // after a charset escape
      {{"text \xe2\x86\x92 \x1b[?2004h more"}, false, true},
  };
  for (const ModesCase& c : cases) {
    TerminalModes modes;
    std::string fed;
    for (const std::string& chunk : c.chunks) {
      modes.scan(chunk);
      fed += chunk;
    }
    EXPECT_EQ(modes.application_cursor(), c.application_cursor) << ::testing::PrintToString(fed);
    EXPECT_EQ(modes.bracketed_paste(), c.bracketed_paste) << ::testing::PrintToString(fed);
  }
}

}  // namespace
}  // namespace kov::tui
