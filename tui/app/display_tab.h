#pragma once
// One tab of the display above the Command Log: a job's output stream (a snapshot, or live when
// it follows the job) or a preview of a card or a cron.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/event_payload.h"
#include "tui/term/text.h"

namespace kov::tui {

namespace display_target {
struct Stream {
  std::string job_id;  // as the daemon writes it ("J3")
  protocol::OutputStream stream = protocol::OutputStream::Stdout;
  bool operator==(const Stream&) const = default;
};
struct Preview {
  std::string key;    // "card:{}", "cron:{}"
  std::string label;  // "record {}", "cron {}"
  bool operator==(const Preview&) const = default;
};
}  // namespace display_target

using DisplayTarget = std::variant<display_target::Stream, display_target::Preview>;

// A tab's content as styled lines, and the content revision it was made from.
struct ConvertedTabText {
  std::uint64_t revision = 0;
  size_t content_size = 0;
  term::Text text;
};

struct DisplayTab {
  std::string content;  // UTF-8 text, may hold ANSI escape sequences
  DisplayTarget target;
  bool follow = false;  // follows live output of its job; only ever true for a Stream target
  // Bumped by every change of `content` (set_tab_content, append_tab_content).
  std::uint64_t revision = 0;
  // Shared by copies of the tab; rebuilt by display_tab_text after the content changed.
  std::shared_ptr<const ConvertedTabText> converted;
};

void set_tab_content(DisplayTab& tab, std::string content);
void append_tab_content(DisplayTab& tab, std::string_view bytes);

// The content as styled lines (escape sequences other than colours and attributes, and control
// bytes, removed). Converted once per change of the content, not once per frame: a tab that
// follows a busy job is redrawn every frame while its content only grows now and then.
const term::Text& display_tab_text(DisplayTab& tab);

}  // namespace kov::tui
