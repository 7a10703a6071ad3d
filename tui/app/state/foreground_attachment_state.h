#pragma once
// The one attached interactive foreground job as the App holds it; what replies and events do to
// it is in tui/app/foreground/foreground_attachment.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/foreground_attachment_info.h"
#include "tui/emulator/terminal_emulator.h"

namespace kov::tui {

struct ForegroundAttachment {
  std::optional<size_t> record;  // the card of the command that attached
  TerminalEmulator screen;       // the job's terminal, fed the snapshot and every output
  std::string job_id;
  std::optional<std::string> status_text;  // shown in the view's footer
  // Key bytes typed for the job and not sent yet: they go out as one FgInput before the next
  // frame or the next event of another kind (tui/app/foreground/foreground_input.h).
  std::string unsent_input;
  std::uint64_t attachment_id = 0;
  protocol::ForegroundRole role = protocol::ForegroundRole::Controller;
  bool control_available = false;
  bool snapshot_truncated = false;
};

}  // namespace kov::tui
