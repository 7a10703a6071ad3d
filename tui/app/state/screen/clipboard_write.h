#pragma once
// One text waiting for the system clipboard: the App queues it (tui/app/screen/clipboard.h), the
// run loop writes it to the terminal between two frames.

#include <string>

namespace kov::tui {

// `target` names what is copied in a failure's log event.
struct ClipboardWrite {
  std::string target;
  std::string text;
  bool operator==(const ClipboardWrite&) const = default;
};

}  // namespace kov::tui
