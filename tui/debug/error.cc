/*
 * Binds the two error members to their JSON names for the codec.
 */
#include "tui/debug/error.h"

namespace kov::tui::debug {

KOV_RECORD(TuiDebugError, "TuiDebugError", lenient, field("code", &TuiDebugError::code),
           field("message", &TuiDebugError::message))

}  // namespace kov::tui::debug
