/*
 * Appends incoming bytes to one buffer and cuts items off its front, each becoming zero or more
 * events. The feed loop gives the bytes to the paste code while a paste is open and otherwise to
 * the single-item decoder, which hands CSI sequences on. Outside a paste a return of 0 means the
 * item is unfinished, so its bytes stay buffered for the next call. A paste starts as a decoded
 * CSI sequence, but its end marker is searched for as plain bytes. A flush settles what is left
 * when no more input is expected.
 */
#include "tui/term/input_decoder.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "common/logging.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace kov::tui::term {
namespace {

// Six bytes long, so a feed can end with up to five of them; take_paste holds back that many.
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Counted from the ESC. Without a limit, a run of parameter bytes with no final byte would keep
// growing in the buffer and hold back later input.
constexpr size_t kMaxSequence = 64;

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

KeyEvent key(KeyCode code, KeyModifiers mods = KeyModifiers::None) {
  return KeyEvent{code, mods, KeyEventKind::Press, KeyEventState::None};
}

// A key from one C0 byte or DEL.
KeyEvent control_key(unsigned char b) {
  switch (b) {
    case 0x00:
      return key(KeyCode::character(' '), KeyModifiers::Ctrl);
    case 0x08:
      return key(Key::Backspace);
    case 0x09:
      return key(Key::Tab);
    case 0x0D:
      return key(Key::Enter);
    case 0x1B:
      return key(Key::Esc);
    case 0x1C:
      return key(KeyCode::character('\\'), KeyModifiers::Ctrl);
    case 0x1D:
      return key(KeyCode::character(']'), KeyModifiers::Ctrl);
    case 0x1E:
      return key(KeyCode::character('^'), KeyModifiers::Ctrl);
    case 0x1F:
      return key(KeyCode::character('_'), KeyModifiers::Ctrl);
    case 0x7F:
      return key(Key::Backspace);
    default:
      // Left for this case are the other bytes from 0x01 to 0x1A: 0x03 gives 'a' + 3 - 1 = 'c', so
      // Ctrl+c. LF, 0x0A, comes out as Ctrl+j and not as Enter.
      return key(KeyCode::character(char32_t('a' + b - 1)), KeyModifiers::Ctrl);
  }
}

// The parameter m of "1;m" as modifiers and lock state.
void apply_modifier_param(unsigned m, KeyModifiers& mods, KeyEventState& state) {
  // A missing parameter reads as 0; returning here keeps m - 1 from wrapping around to a value
  // with every bit set.
  if (m < 1) return;
  // The parameter is one more than the bit set: 6 gives 5, which is 1 + 4, so Shift and Ctrl.
  unsigned bits = m - 1;
  if (bits & 1) mods |= KeyModifiers::Shift;
  if (bits & 2) mods |= KeyModifiers::Alt;
  if (bits & 4) mods |= KeyModifiers::Ctrl;
  if (bits & 8) mods |= KeyModifiers::Super;
  if (bits & 16) mods |= KeyModifiers::Hyper;
  if (bits & 32) mods |= KeyModifiers::Meta;
  if (bits & 64) state |= KeyEventState::CapsLock;
  if (bits & 128) state |= KeyEventState::NumLock;
}

KeyEventKind kind_param(unsigned k) {
  if (k == 2) return KeyEventKind::Repeat;
  if (k == 3) return KeyEventKind::Release;
  return KeyEventKind::Press;
}

// "a:b:c" as numbers (missing ones 0).
struct Param {
  unsigned value[3] = {0, 0, 0};
  bool present = false;
};

// "1;5:3" gives {1, 0, 0} and {5, 3, 0}. Empty input still gives one parameter, all zeros.
std::vector<Param> parse_params(std::string_view p) {
  std::vector<Param> out;
  size_t start = 0;
  while (start <= p.size()) {
    size_t semi = p.find(';', start);
    if (semi == std::string_view::npos) semi = p.size();
    std::string_view field = p.substr(start, semi - start);
    Param param;
    param.present = !field.empty();
    size_t sub = 0;
    size_t fs = 0;
    while (fs <= field.size() && sub < 3) {
      size_t colon = field.find(':', fs);
      if (colon == std::string_view::npos) colon = field.size();
      std::string_view num = field.substr(fs, colon - fs);
      unsigned v = 0;
      auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
      (void)ptr;
      // An empty number and one too large for unsigned both count as 0, so callers treat them like
      // a missing one.
      if (ec != std::errc()) v = 0;
      param.value[sub++] = v;
      fs = colon + 1;
    }
    out.push_back(param);
    start = semi + 1;
  }
  return out;
}

// The key of a kitty or modifyOtherKeys code; nullopt for codes that are no key of ours.
std::optional<KeyCode> code_key(unsigned code, KeyEventState& state) {
  switch (code) {
    case 8:
    case 127:
      return KeyCode(Key::Backspace);
    case 9:
      return KeyCode(Key::Tab);
    case 13:
      return KeyCode(Key::Enter);
    case 27:
      return KeyCode(Key::Esc);
    default:
      break;
  }
  if (code >= 57399 && code <= 57426) {  // keypad
    // Set before the key is known; when nullopt follows, the callers drop the whole event and this
    // flag with it.
    state |= KeyEventState::Keypad;
    static constexpr std::string_view chars = "0123456789./*-+";
    if (code <= 57413) return KeyCode::character(char32_t(chars[code - 57399]));
    switch (code) {
      case 57414:
        return KeyCode(Key::Enter);
      case 57415:
        return KeyCode::character('=');
      case 57417:
        return KeyCode(Key::Left);
      case 57418:
        return KeyCode(Key::Right);
      case 57419:
        return KeyCode(Key::Up);
      case 57420:
        return KeyCode(Key::Down);
      case 57421:
        return KeyCode(Key::PageUp);
      case 57422:
        return KeyCode(Key::PageDown);
      case 57423:
        return KeyCode(Key::Home);
      case 57424:
        return KeyCode(Key::End);
      case 57425:
        return KeyCode(Key::Insert);
      case 57426:
        return KeyCode(Key::Delete);
      default:
        return std::nullopt;
    }
  }
  if (code >= 57376 && code <= 57398) return KeyCode::function(uint8_t(13 + code - 57376));
  // Must stay after the keypad and function ranges, which lie inside this block; placed earlier it
  // would swallow those keys.
  if (code >= 57344 && code <= 63743) return std::nullopt;  // other functional keys
  if (code < 32 || (code >= 0x7f && code <= 0x9f) || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return KeyCode::character(char32_t(code));
}

// The keys named by a final letter alone, the same after SS3 (ESC O) as after CSI.
struct FinalLetter {
  char final;
  KeyCode code;
};
constexpr FinalLetter kFinalLetters[] = {
    {'A', Key::Up},
    {'B', Key::Down},
    {'C', Key::Right},
    {'D', Key::Left},
    {'H', Key::Home},
    {'F', Key::End},
    {'P', KeyCode::function(1)},
    {'Q', KeyCode::function(2)},
    {'R', KeyCode::function(3)},
    {'S', KeyCode::function(4)},
};

std::optional<KeyCode> final_letter_key(char final) {
  for (const FinalLetter& letter : kFinalLetters) {
    if (letter.final == final) return letter.code;
  }
  return std::nullopt;
}

// A 0 would wrap around in the subtraction, so it stays 0. Values past 65536 become 65535 instead
// of being cut to their low 16 bits.
uint16_t coordinate(unsigned one_based) {
  if (one_based == 0) return 0;
  return one_based - 1 > 0xffff ? uint16_t(0xffff) : uint16_t(one_based - 1);
}

// A mouse event from the button code of SGR, urxvt or X10 (already without X10's offset).
std::optional<MouseEvent> mouse(unsigned b, unsigned x, unsigned y, bool release) {
  MouseEvent m;
  m.column = coordinate(x);
  m.row = coordinate(y);
  if (b & 4) m.modifiers |= KeyModifiers::Shift;
  if (b & 8) m.modifiers |= KeyModifiers::Alt;
  if (b & 16) m.modifiers |= KeyModifiers::Ctrl;
  // Outside wheel codes 3 means that no button is named: 35 (32 + 3) is plain motion, while 32 is
  // a drag with the left button.
  unsigned low = b & 3;
  if (b & 64) {
    static constexpr MouseEventKind wheel[] = {MouseEventKind::ScrollUp, MouseEventKind::ScrollDown,
                                               MouseEventKind::ScrollLeft,
                                               MouseEventKind::ScrollRight};
    m.kind = wheel[low];
    return m;
  }
  if (b & 128) return std::nullopt;  // extra buttons
  static constexpr MouseButton buttons[] = {MouseButton::Left, MouseButton::Middle,
                                            MouseButton::Right, MouseButton::Left};
  m.button = buttons[low];
  if (b & 32) {
    m.kind = low == 3 ? MouseEventKind::Moved : MouseEventKind::Drag;
  } else if (release || low == 3) {
    m.kind = MouseEventKind::Up;  // X10 and urxvt report a release without its button
  } else {
    m.kind = MouseEventKind::Down;
  }
  return m;
}

}  // namespace

// The decoders hold views into buffer_ while they run, so it is changed only before the loop and
// after it. On leaving the loop, pos is the start of the first unfinished item.
void InputDecoder::feed(std::string_view bytes, std::vector<Event>& events) {
  buffer_.append(bytes);
  size_t pos = 0;
  while (pos < buffer_.size()) {
    if (in_paste_) {
      pos += take_paste(pos, events);
      if (in_paste_) break;  // the rest of the paste is still to come
      continue;
    }
    const size_t used = decode_one(pos, events);
    if (used == 0) break;
    pos += used;
  }
  buffer_.erase(0, pos);
}

size_t InputDecoder::take_paste(size_t pos, std::vector<Event>& events) {
  const std::string_view rest = std::string_view(buffer_).substr(pos);
  // A marker split over two feeds is still found, since the last five bytes searched without a
  // match stay in buffer_ and are searched again with the next ones.
  const size_t end = rest.find(kPasteEnd);
  if (end != std::string_view::npos) {
    keep_paste_text(rest.substr(0, end));
    deliver_paste(events);
    return end + kPasteEnd.size();
  }
  // No marker yet: keep back what could be its start.
  const size_t taken = rest.size() - std::min(rest.size(), kPasteEnd.size() - 1);
  keep_paste_text(rest.substr(0, taken));
  return taken;
}

void InputDecoder::keep_paste_text(std::string_view text) {
  // Once something has been dropped, later text is only counted, even if cutting back to a
  // character boundary left a few bytes of room. Otherwise the kept text would go on after a gap.
  if (paste_dropped_ > 0) {
    paste_dropped_ += text.size();
    return;
  }
  const size_t room = kMaxPaste - paste_.size();
  if (text.size() <= room) {
    paste_.append(text);
    return;
  }
  paste_.append(text.substr(0, room));
  paste_dropped_ = text.size() - room;
  // The cap falls inside a character: the whole character is left out.
  if (is_continuation(text[room])) {
    // text[room] is the first byte left out. If the cap falls after two bytes of a three-byte
    // character, the loop removes the continuation byte and the check below it the lead byte.
    // Three steps are enough, as a UTF-8 character has at most three continuation bytes.
    for (int back = 0; back < 3 && !paste_.empty() && is_continuation(paste_.back()); ++back) {
      paste_.pop_back();
      ++paste_dropped_;
    }
    if (!paste_.empty() && static_cast<unsigned char>(paste_.back()) >= 0xC0) {
      paste_.pop_back();
      ++paste_dropped_;
    }
  }
}

void InputDecoder::deliver_paste(std::vector<Event>& events) {
  if (paste_dropped_ > 0) {
    common::log_event(common::LogLevel::Warn, "kov_tui::input",
                      "paste too large: the text past its first 16 MiB was dropped",
                      {{"kept_bytes", std::to_string(paste_.size())},
                       {"dropped_bytes", std::to_string(paste_dropped_)}});
  }
  // Converted as a whole at the end, so a character split between feeds is joined before invalid
  // bytes are replaced.
  events.emplace_back(PasteEvent{common::to_utf8_lossy(paste_)});
  paste_.clear();
  paste_.shrink_to_fit();
  paste_dropped_ = 0;
  in_paste_ = false;
}

void InputDecoder::flush(std::vector<Event>& events) {
  // Bytes held back as a possible start of the end marker belong to the paste and must not be
  // decoded as keys.
  if (in_paste_ || buffer_.empty()) return;
  unsigned char b = static_cast<unsigned char>(buffer_[0]);
  if (b == 0x1b) {
    if (buffer_.size() == 1) {
      events.emplace_back(key(Key::Esc));
    } else if (buffer_.size() == 2 && static_cast<unsigned char>(buffer_[1]) < 0x80) {
      // ESC [ and ESC O wait in decode_one for more bytes. Decoding from offset 1 skips the ESC,
      // so they become Alt+[ and Alt+O.
      std::vector<Event> inner;
      decode_one(1, inner);
      for (Event& e : inner) {
        if (auto* k = std::get_if<KeyEvent>(&e)) k->modifiers |= KeyModifiers::Alt;
        events.push_back(std::move(e));
      }
    }
  } else {
    // feed leaves a byte other than ESC at the front only when a UTF-8 character is unfinished;
    // however many of its bytes came, they give one replacement character.
    events.emplace_back(key(KeyCode::character(0xFFFD)));
  }
  buffer_.clear();
}

size_t InputDecoder::decode_one(size_t pos, std::vector<Event>& events) {
  std::string_view rest(buffer_.data() + pos, buffer_.size() - pos);
  unsigned char b = static_cast<unsigned char>(rest[0]);
  if (b == 0x1b) {
    if (rest.size() < 2) return 0;
    unsigned char n = static_cast<unsigned char>(rest[1]);
    if (n == '[') return decode_csi(pos, events);
    if (n == 'O') {
      if (rest.size() < 3) return 0;
      if (auto code = final_letter_key(rest[2])) events.emplace_back(key(*code));
      return 3;
    }
    // Only the first ESC is used, as the second may start a sequence: ESC ESC [ A gives Esc and
    // then Up. This also keeps the recursion below to one level.
    if (n == 0x1b) {
      events.emplace_back(key(Key::Esc));
      return 1;
    }
    // ESC and a key: the key with Alt.
    std::vector<Event> inner;
    // Collected apart from `events` so that Alt is added to this key and not to earlier ones. If
    // the key is unfinished, the ESC waits with it.
    size_t used = decode_one(pos + 1, inner);
    if (used == 0) return 0;
    for (Event& e : inner) {
      if (auto* k = std::get_if<KeyEvent>(&e)) k->modifiers |= KeyModifiers::Alt;
      events.push_back(std::move(e));
    }
    return 1 + used;
  }
  if (b < 0x20 || b == 0x7f) {
    events.emplace_back(control_key(b));
    return 1;
  }
  if (b < 0x80) {
    events.emplace_back(key(KeyCode::character(b)));
    return 1;
  }
  size_t invalid = 0;
  size_t len = common::utf8_sequence_length(rest, &invalid);
  if (len == 0) {
    // A valid but unfinished sequence waits for more bytes.
    if (invalid == rest.size() && rest.size() < 4) {
      // Only 0xC2 to 0xF4 can start a character of several bytes: a lone 0xE2 waits for two more,
      // while 0xFF can never become valid and gives U+FFFD at once.
      size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (b >= 0xC2 && b <= 0xF4 && rest.size() < need) return 0;
    }
    events.emplace_back(key(KeyCode::character(0xFFFD)));
    return invalid;
  }
  size_t n = 0;
  char32_t c = common::decode_code_point(rest, 0, &n);
  if (c >= 0x80 && c <= 0x9f) return len;  // a C1 control is no key
  events.emplace_back(key(KeyCode::character(c)));
  return len;
}

size_t InputDecoder::decode_csi(size_t pos, std::vector<Event>& events) {
  std::string_view rest(buffer_.data() + pos, buffer_.size() - pos);
  // X10 mouse: ESC [ M and three bytes.
  if (rest.size() >= 3 && rest[2] == 'M') {
    // Handled before the general scan, which would take the M as the final byte and leave the
    // three bytes to be read as keys.
    if (rest.size() < 6) return 0;
    unsigned cb = static_cast<unsigned char>(rest[3]);
    unsigned cx = static_cast<unsigned char>(rest[4]);
    unsigned cy = static_cast<unsigned char>(rest[5]);
    // The bytes carry an offset of 32: 32, 33, 33 is the left button at column 0, row 0. A smaller
    // byte would wrap in the subtraction, so such a report is swallowed without an event.
    if (cb >= 32 && cx >= 32 && cy >= 32) {
      if (auto m = mouse(cb - 32, cx - 32, cy - 32, false)) events.emplace_back(*m);
    }
    return 6;
  }
  size_t i = 2;
  while (i < rest.size()) {
    unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c >= 0x40 && c <= 0x7e) break;
    if (c < 0x20 || c > 0x7e) return i;  // broken: drop what came before this byte
    if (i >= kMaxSequence) return i;
    ++i;
  }
  if (i >= rest.size()) return 0;
  const char final = rest[i];
  std::string_view body = rest.substr(2, i - 2);
  const size_t used = i + 1;
  char prefix = 0;
  if (!body.empty() && (body[0] == '<' || body[0] == '?' || body[0] == '>' || body[0] == '=')) {
    prefix = body[0];
    body.remove_prefix(1);
  }
  std::vector<Param> params = parse_params(body);
  // Missing parameters read as 0, so any index k may be asked for; sub must stay below 3.
  auto num = [&](size_t k, size_t sub = 0) -> unsigned {
    return k < params.size() ? params[k].value[sub] : 0;
  };

  if (prefix == '<' && (final == 'M' || final == 'm')) {
    if (params.size() >= 3) {
      if (auto m = mouse(num(0), num(1), num(2), final == 'm')) events.emplace_back(*m);
    }
    return used;
  }
  if (prefix != 0) return used;              // replies and other private sequences
  if (final == 'M' && params.size() >= 3) {  // urxvt mouse
    if (num(0) >= 32) {
      if (auto m = mouse(num(0) - 32, num(1), num(2), false)) events.emplace_back(*m);
    }
    return used;
  }
  if (final == 'I' && body.empty()) {
    events.emplace_back(FocusGained{});
    return used;
  }
  if (final == 'O' && body.empty()) {
    events.emplace_back(FocusLost{});
    return used;
  }

  // Modifiers and kind come from the second parameter for the key forms below: "1;5:3" before a
  // final A is Ctrl+Up released. Paths that find no key return without adding k.
  KeyEvent k = key(Key::Null);
  apply_modifier_param(num(1), k.modifiers, k.state);
  k.kind = kind_param(num(1, 1));
  if (auto code = final_letter_key(final)) {
    k.code = *code;
    events.emplace_back(k);
    return used;
  }
  switch (final) {
    case 'Z':
      k.code = Key::BackTab;
      k.modifiers |= KeyModifiers::Shift;
      break;
    case 'u': {
      auto code = code_key(num(0), k.state);
      if (!code) return used;
      k.code = *code;
      break;
    }
    case '~': {
      unsigned n = num(0);
      if (n == 200) {
        // Only switches the mode; feed then sends the bytes after this sequence to take_paste,
        // even those of the same chunk.
        in_paste_ = true;
        paste_.clear();
        paste_dropped_ = 0;
        return used;
      }
      if (n == 27) {  // xterm modifyOtherKeys: CSI 27 ; mods ; code ~
        auto code = code_key(num(2), k.state);
        if (!code) return used;
        k.code = *code;
        break;
      }
      switch (n) {
        case 1:
        case 7:
          k.code = Key::Home;
          break;
        case 2:
          k.code = Key::Insert;
          break;
        case 3:
          k.code = Key::Delete;
          break;
        case 4:
        case 8:
          k.code = Key::End;
          break;
        case 5:
          k.code = Key::PageUp;
          break;
        case 6:
          k.code = Key::PageDown;
          break;
        // The numbers skip 16, 22, 27 and 30, so the offset grows by one after each gap: 15 is F5,
        // 17 is F6, 21 is F10 and 23 is F11.
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
          k.code = KeyCode::function(uint8_t(n - 10));
          break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
          k.code = KeyCode::function(uint8_t(n - 11));
          break;
        case 23:
        case 24:
        case 25:
        case 26:
          k.code = KeyCode::function(uint8_t(n - 12));
          break;
        case 28:
        case 29:
          k.code = KeyCode::function(uint8_t(n - 13));
          break;
        case 31:
        case 32:
        case 33:
        case 34:
          k.code = KeyCode::function(uint8_t(n - 14));
          break;
        default:
          // Unknown numbers are swallowed, among them a 201 that comes with no paste open.
          return used;
      }
      break;
    }
    default:
      return used;
  }
  events.emplace_back(k);
  return used;
}

}  // namespace kov::tui::term
