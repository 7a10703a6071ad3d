#pragma once
// A frame the debug socket streams to a subscriber after its acknowledgement; it carries no id.
//
//   {"event":"frame","text":"first row\nsecond row","width":80,"height":24}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/codec.h"

namespace kov::tui::debug {

struct TuiDebugFrameEvent {
  std::string event = "frame";  // any text is accepted on input
  std::string text;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::optional<std::string> styled;  // left out when absent; null reads as absent
  KOV_CODEC(TuiDebugFrameEvent);
};

// The event's compact JSON text, without the line feed.
std::string encode_frame_event(const TuiDebugFrameEvent& event);

// Decodes one event line strictly: an object of these five members (each at most once, no
// other) or an array of exactly five values. Throws the decode error.
TuiDebugFrameEvent parse_frame_event(std::string_view line);

}  // namespace kov::tui::debug
