#pragma once
// One tab of the display above the Command Log: a job's output stream (a snapshot, or live when
// it follows the job) or a preview of a card or a cron.

#include <string>
#include <string_view>
#include <variant>

#include "protocol/event_payload.h"
#include "tui/app/state/tabs/tab_content.h"
#include "tui/app/state/tabs/tab_rows.h"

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

struct DisplayTab {
  TabContent content;  // UTF-8 text, may hold ANSI escape sequences; bounded
  DisplayTarget target;
  bool follow = false;  // follows live output of its job; only ever true for a Stream target
  // The wraps drawing uses; a cache, not state.
  mutable TabRows rows;
};

// Replaces the content.
void set_tab_content(DisplayTab& tab, std::string_view content);

}  // namespace kov::tui
