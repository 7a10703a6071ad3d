#pragma once
// Keeping the debug snapshot's state in step with the App: the run loop calls
// update_debug_snapshot after every handled event (and once before the first frame).

#include <string>

#include "protocol/eval_mode.h"
#include "tui/app/app_state.h"
#include "tui/debug/debug_snapshot.h"
#include "tui/debug/state.h"

namespace kov::tui::debug {

// "Job" or "Cron".
std::string mode_label(protocol::EvalMode mode);

// The state summary of `app`: mode label in upper case, focus label, input text, sidebar
// visibility, connection, list sizes, display tabs, foreground, quitting and terminal size.
TuiDebugState debug_state_of(const App& app);

// Replaces the snapshot's state with debug_state_of(app); the frame is left alone. Does nothing
// when the snapshot's lock is poisoned.
void update_debug_snapshot(TuiDebugSnapshot& snapshot, const App& app);

}  // namespace kov::tui::debug
