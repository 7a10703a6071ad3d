#pragma once
// One tab of the display above the Command Log: a job's output stream (a snapshot, or live when
// it follows the job) or a preview of a card or a cron.

#include <cstddef>
#include <string>
#include <variant>

#include "protocol/event_payload.h"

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
  std::string content;  // UTF-8 text, may hold ANSI escape sequences
  DisplayTarget target;
  bool follow = false;  // follows live output of its job; only ever true for a Stream target
};

}  // namespace kov::tui
