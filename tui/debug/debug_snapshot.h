#pragma once
// The debug snapshot: what the debug server may know of a running kov-tui. The run loop is its
// only writer (the state after every handled event, the text of every drawn frame); the server's
// connection tasks only read copies. Exists only while a debug socket is served.

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <variant>

#include "tui/debug/capture.h"
#include "tui/debug/state.h"

namespace kov::tui::debug {

// A drawn frame as text: rows joined by "\n", without a final "\n".
struct CapturedFrame {
  std::string text;    // plain characters
  std::string styled;  // the same rows with SGR sequences
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool operator==(const CapturedFrame&) const = default;
};

struct TuiDebugSnapshot {
  // Guards the members below. `poisoned` is set, never cleared, when a writer is torn down by
  // an error while holding the lock; writers then skip their store and readers fail.
  mutable std::shared_mutex lock;
  bool poisoned = false;
  TuiDebugState state;                 // replaced as a whole by every update
  std::optional<CapturedFrame> frame;  // absent until the first frame is drawn
};

// The reasons a read fails, as the server sends them.
inline constexpr const char* kSnapshotPoisoned = "debug snapshot lock poisoned";
inline constexpr const char* kNoFrameYet = "no rendered frame is available yet";

// A new snapshot: mode "JOB", focus "input", everything else empty or zero, no frame.
std::shared_ptr<TuiDebugSnapshot> new_debug_snapshot();

// Replaces the frame with `frame` (built before the lock is taken); skipped when poisoned.
void store_frame(TuiDebugSnapshot& snapshot, CapturedFrame frame);
// Replaces the state with `state`; skipped when poisoned.
void store_state(TuiDebugSnapshot& snapshot, TuiDebugState state);

// A copy of the last frame (its styled text only when `styled`), or the reason there is none:
// kSnapshotPoisoned or kNoFrameYet.
std::variant<TuiDebugCapture, std::string> read_snapshot_capture(const TuiDebugSnapshot& snapshot,
                                                                 bool styled);
// A copy of the state, or kSnapshotPoisoned.
std::variant<TuiDebugState, std::string> read_snapshot_state(const TuiDebugSnapshot& snapshot);

}  // namespace kov::tui::debug
