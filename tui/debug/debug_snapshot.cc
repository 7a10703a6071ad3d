/*
 * Passes frames and state from the writer to the readers under one shared lock. Stores take it
 * exclusively through a guard that also records an exception as poisoning; reads share it and
 * return copies, so nothing handed out refers to the snapshot after the lock is released.
 */
#include "tui/debug/debug_snapshot.h"

#include <exception>
#include <mutex>
#include <utility>

namespace kov::tui::debug {
namespace {

// Holds the write lock; marks the snapshot poisoned when left by an exception.
class WriteGuard {
 public:
  // The count is taken at entry so that a guard made while another exception is already unwinding
  // does not poison by itself: 1 at entry and 1 at exit is a normal end.
  explicit WriteGuard(TuiDebugSnapshot& snapshot)
      : snapshot_(snapshot), lock_(snapshot.lock), exceptions_(std::uncaught_exceptions()) {}
  ~WriteGuard() {
    // lock_ is released only after this body, so the flag changes while the lock is still held.
    if (std::uncaught_exceptions() > exceptions_) snapshot_.poisoned = true;
  }
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

 private:
  TuiDebugSnapshot& snapshot_;
  std::unique_lock<std::shared_mutex> lock_;
  int exceptions_;
};

}  // namespace

std::shared_ptr<TuiDebugSnapshot> new_debug_snapshot() {
  auto snapshot = std::make_shared<TuiDebugSnapshot>();
  snapshot->state.mode = "JOB";
  snapshot->state.focus = "input";
  return snapshot;
}

void store_frame(TuiDebugSnapshot& snapshot, CapturedFrame frame) {
  WriteGuard guard(snapshot);
  if (snapshot.poisoned) return;
  snapshot.frame = std::move(frame);
}

void store_state(TuiDebugSnapshot& snapshot, TuiDebugState state) {
  WriteGuard guard(snapshot);
  if (snapshot.poisoned) return;
  snapshot.state = std::move(state);
}

std::variant<TuiDebugCapture, std::string> read_snapshot_capture(const TuiDebugSnapshot& snapshot,
                                                                 bool styled) {
  std::shared_lock lock(snapshot.lock);
  if (snapshot.poisoned) return std::string(kSnapshotPoisoned);
  if (!snapshot.frame) return std::string(kNoFrameYet);
  const CapturedFrame& frame = *snapshot.frame;
  TuiDebugCapture capture{frame.text, frame.width, frame.height, std::nullopt};
  if (styled) capture.styled = frame.styled;
  return capture;
}

std::variant<TuiDebugState, std::string> read_snapshot_state(const TuiDebugSnapshot& snapshot) {
  std::shared_lock lock(snapshot.lock);
  if (snapshot.poisoned) return std::string(kSnapshotPoisoned);
  return snapshot.state;
}

}  // namespace kov::tui::debug
