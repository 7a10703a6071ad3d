/*
 * Builds the clipboard sequence around Base64, whose alphabet has no control characters, so the
 * text cannot end it early.
 */
#include "tui/term/sequences.h"

#include <cstdint>
#include <span>

#include "common/base64.h"

namespace kov::tui::term {

std::string osc52_sequence(std::string_view text) {
  std::string out = "\x1b]52;c;";
  common::base64_encode(out,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  out += '\x07';
  return out;
}

}  // namespace kov::tui::term
