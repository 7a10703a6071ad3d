#pragma once
// A drawn frame as the debug socket sends it: the plain text (rows joined by "\n"), the size of
// the drawn buffer, and the styled text with SGR sequences when it was asked for.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/codec.h"

namespace kov::tui::debug {

struct TuiDebugCapture {
  std::string text;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::optional<std::string> styled;  // left out when absent; null reads as absent
  KOV_CODEC(TuiDebugCapture);
};

}  // namespace kov::tui::debug
