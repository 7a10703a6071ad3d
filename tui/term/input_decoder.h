#pragma once
// Turns the bytes a terminal sends into events. Bytes may arrive split anywhere: what is not
// complete yet is kept for the next `feed`.
//
// Keys: printable text as characters (invalid UTF-8 as U+FFFD, C1 controls dropped); Enter (CR),
// Tab, Backspace (DEL and BS); the C0 bytes as Ctrl with their letter ("\x01" is Ctrl+a, NUL is
// Ctrl+space, 0x1C..0x1F are Ctrl+\ Ctrl+] Ctrl+^ Ctrl+_); ESC followed by a key as that key with
// Alt; CSI and SS3 cursor, editing and function keys with their modifier parameter ("ESC[1;5A" is
// Ctrl+Up); kitty "CSI code;mods[:kind] u" and xterm "CSI 27;mods;code ~" with press, repeat and
// release and the caps/num lock state. Mouse: SGR ("CSI < b;x;y M/m"), urxvt ("CSI b;x;y M") and
// X10 ("CSI M" and three bytes), with wheel, drag and motion; coordinates 0-based. A bracketed
// paste (between "CSI 200~" and "CSI 201~") is one PasteEvent, delivered at its end marker
// however many feeds it spans and however long they take; no byte between the markers is ever
// decoded as a key. A paste keeps its first kMaxPaste bytes of text (cut at a character
// boundary): the rest up to the end marker is dropped, so memory stays bounded, and one warning
// is logged. Focus reports give FocusGained / FocusLost. Any other sequence is swallowed whole.

#include <string>
#include <string_view>
#include <vector>

#include "tui/term/event.h"

namespace kov::tui::term {

class InputDecoder {
 public:
  // Decodes what `bytes` completes, appending the events to `events`.
  void feed(std::string_view bytes, std::vector<Event>& events);
  // No more bytes are coming for now: what is kept is decoded as typed. A lone ESC is the Esc
  // key; ESC with one more byte is that key with Alt; an unfinished longer sequence is dropped;
  // an unfinished UTF-8 character is U+FFFD. An open paste stays open.
  void flush(std::vector<Event>& events);
  // Whether incomplete bytes are kept outside a paste.
  bool pending() const { return !in_paste_ && !buffer_.empty(); }
  // Whether a paste has started and its end marker has not come yet.
  bool in_paste() const { return in_paste_; }

  // The most paste text one PasteEvent holds: 16 MiB.
  static constexpr size_t kMaxPaste = 16 * 1024 * 1024;

 private:
  // Decodes one item at the start of buffer_ from `pos`; returns the bytes used, 0 when the item
  // is incomplete.
  size_t decode_one(size_t pos, std::vector<Event>& events);
  size_t decode_csi(size_t pos, std::vector<Event>& events);
  // Takes paste text from buffer_ at `pos`, up to the end marker; returns the bytes used. The
  // paste stays open until the marker has come.
  size_t take_paste(size_t pos, std::vector<Event>& events);
  // Keeps `text` while the paste has room for it, drops it once the paste is full.
  void keep_paste_text(std::string_view text);
  void deliver_paste(std::vector<Event>& events);

  std::string buffer_;
  bool in_paste_ = false;
  std::string paste_;
  // Bytes of the open paste left out past kMaxPaste.
  size_t paste_dropped_ = 0;
};

}  // namespace kov::tui::term
