#pragma once
// The two terminal modes a foreground job switches that decide what its keys and pastes look
// like: application cursor keys (DECCKM, CSI ? 1 h / l) and bracketed paste (CSI ? 2004 h / l).
// The emulator library keeps them to itself, so they are followed here from the same bytes: an
// escape scanner that carries its state from one chunk to the next, skips string sequences (OSC,
// DCS, SOS, PM, APC) and clears both modes on a full reset (ESC c) or a soft reset (CSI ! p).

#include <cstdint>
#include <string>
#include <string_view>

namespace kov::tui {

class TerminalModes {
 public:
  void scan(std::string_view bytes);

  bool application_cursor() const { return application_cursor_; }
  bool bracketed_paste() const { return bracketed_paste_; }

 private:
  enum class State : std::uint8_t { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };

  void csi_final(char final_byte);
  void set_private_mode(std::uint32_t mode, bool on);

  State state_ = State::Ground;
  std::string csi_;  // parameter and intermediate bytes of the CSI being read
  bool csi_overflow_ = false;
  bool application_cursor_ = false;
  bool bracketed_paste_ = false;
};

}  // namespace kov::tui
