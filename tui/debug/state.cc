/*
 * Lists the state's members for the codec in the order in which they go on the wire.
 */
#include "tui/debug/state.h"

namespace kov::tui::debug {

// A member added to the struct also needs a field here to be sent and an assignment in
// debug_state_of, or it keeps its default.
KOV_RECORD(TuiDebugState, "TuiDebugState", lenient, field("mode", &TuiDebugState::mode),
           field("focus", &TuiDebugState::focus), field("input", &TuiDebugState::input),
           field("sidebar_visible", &TuiDebugState::sidebar_visible),
           field("connected", &TuiDebugState::connected),
           field("job_count", &TuiDebugState::job_count),
           field("cron_count", &TuiDebugState::cron_count),
           field("active_display_tab", &TuiDebugState::active_display_tab),
           field("display_tab_labels", &TuiDebugState::display_tab_labels),
           field("fg_active", &TuiDebugState::fg_active),
           field("should_quit", &TuiDebugState::should_quit),
           field("terminal_width", &TuiDebugState::terminal_width),
           field("terminal_height", &TuiDebugState::terminal_height))

}  // namespace kov::tui::debug
