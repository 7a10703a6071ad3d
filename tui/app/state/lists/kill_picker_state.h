#pragma once
// The kill/remove popup as the App holds it; what keys, clicks and events do with it is in
// tui/app/lists/kill_picker.h.

#include <cstddef>
#include <optional>

namespace kov::tui {

// Closed, open with no selection, or open with an index into the entries (recomputed from the
// lists whenever needed, so the index may point past the end after the list shrank).
struct KillPicker {
  bool open = false;
  std::optional<size_t> selected;
  bool operator==(const KillPicker&) const = default;
};

inline bool kill_picker_open(const KillPicker& picker) {
  return picker.open;
}

}  // namespace kov::tui
