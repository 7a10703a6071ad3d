/*
 * Runs every byte through a small state machine that recognises just enough escape syntax to find
 * mode changes and resets. The state, the collected CSI text and the two flags live in the object,
 * so a sequence split between two scan() calls is still read whole, provided chunks come in stream
 * order. When a CSI ends, scan() hands its final byte to csi_final(), which splits the parameters
 * and passes each value to set_private_mode().
 */
#include "tui/emulator/terminal_modes.h"

#include "tui/emulator/control_bytes.h"

namespace kov::tui {

namespace {

// Longest parameter text kept; a longer CSI is not one of ours and is skipped whole. A mode
// change the emulator's guard passes on is shorter: "?", 16 values of at most 5 digits, 15
// separators.
constexpr std::size_t kMaxCsiLength = 128;

}  // namespace

void TerminalModes::scan(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Tested before the switch so that these two bytes end even an unterminated string, which
    // would otherwise swallow the mode changes behind it.
    if (c == kCan || c == kSub) {  // abort any sequence
      state_ = State::Ground;
      continue;
    }
    switch (state_) {
      case State::Ground:
        if (c == kEsc) state_ = State::Escape;
        break;
      case State::Escape:
        if (c == '[') {
          csi_.clear();
          csi_overflow_ = false;
          state_ = State::Csi;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          state_ = State::String;
        } else if (c == 'c') {
          application_cursor_ = false;
          bracketed_paste_ = false;
          state_ = State::Ground;
        } else if (byte >= 0x20 && byte <= 0x2f) {
          state_ = State::EscapeIntermediate;
        } else if (c != kEsc && byte >= 0x20) {
          state_ = State::Ground;
        }
        break;
      // In ESC ( c the "(" leads here, so the "c" merely ends the sequence and is not taken for a
      // full reset.
      case State::EscapeIntermediate:
        if (c == kEsc) {
          state_ = State::Escape;
        } else if (byte >= 0x30) {
          state_ = State::Ground;
        }
        break;
      case State::Csi:
        if (c == kEsc) {
          state_ = State::Escape;
        } else if (byte >= 0x40 && byte <= 0x7e) {
          // An overlong CSI is dropped rather than cut, because a shortened number could name
          // another mode.
          if (!csi_overflow_) csi_final(c);
          state_ = State::Ground;
        } else if (byte >= 0x20 && byte <= 0x3f) {
          if (csi_.size() < kMaxCsiLength) {
            csi_.push_back(c);
          } else {
            csi_overflow_ = true;
          }
        }
        // Other controls inside a CSI act on their own and leave it open.
        break;
      case State::String:
        if (c == kBel) {
          state_ = State::Ground;
        } else if (c == kEsc) {
          state_ = State::StringEscape;
        }
        break;
      case State::StringEscape:
        if (c == '\\') {
          state_ = State::Ground;
        } else if (c == kEsc) {
          state_ = State::StringEscape;
        } else {
          state_ = State::String;
        }
        break;
    }
  }
}

void TerminalModes::csi_final(char final_byte) {
  if (csi_ == "!" && final_byte == 'p') {
    application_cursor_ = false;
    bracketed_paste_ = false;
    return;
  }
  if (final_byte != 'h' && final_byte != 'l') return;
  if (csi_.empty() || csi_.front() != '?') return;
  const bool on = final_byte == 'h';
  std::uint32_t value = 0;
  bool digits = false;
  // Runs one step past the text and reads a ";" there, so the last value is stored like the
  // others: "?1;2004" with h sets mode 1 at the real separator and 2004 at the added one.
  for (std::size_t i = 1; i <= csi_.size(); ++i) {
    const char c = i < csi_.size() ? csi_[i] : ';';
    if (c >= '0' && c <= '9') {
      // Growth stops at six digits, so a long number can neither overflow nor wrap round to 1 or
      // 2004.
      if (value < 100000) value = value * 10 + std::uint32_t(c - '0');
      digits = true;
    } else if (c == ';') {
      if (digits) set_private_mode(value, on);
      value = 0;
      digits = false;
    } else {
      return;  // intermediates or other leaders: not a plain mode change
    }
  }
}

void TerminalModes::set_private_mode(std::uint32_t mode, bool on) {
  if (mode == 1) application_cursor_ = on;
  if (mode == 2004) bracketed_paste_ = on;
}

}  // namespace kov::tui
