/*
 * Ties the capture's members to their wire names, with `styled` omitted when it holds nothing.
 */
#include "tui/debug/capture.h"

namespace kov::tui::debug {

KOV_RECORD(TuiDebugCapture, "TuiDebugCapture", lenient, field("text", &TuiDebugCapture::text),
           field("width", &TuiDebugCapture::width), field("height", &TuiDebugCapture::height),
           field("styled", &TuiDebugCapture::styled).skip_if_none())

}  // namespace kov::tui::debug
