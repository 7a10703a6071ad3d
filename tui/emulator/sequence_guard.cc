#include "tui/emulator/sequence_guard.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"
#include "tui/emulator/control_bytes.h"
#include "tui/emulator/library_character_widths.h"

namespace kov::tui {

namespace {

constexpr unsigned char kDel = 0x7f;

constexpr std::size_t kLibraryParameters = 16;
constexpr std::size_t kMaxParameters = 256;
constexpr std::uint32_t kMaxParameterValue = 65535;
constexpr std::size_t kMaxLeaderOrIntermediates = 15;
constexpr std::size_t kMaxStringBytes = 4096;
constexpr unsigned kMaxCombiningMarks = 5;
constexpr std::string_view kReplacementText = "\xef\xbf\xbd";  // U+FFFD
// The settings a settings query (DCS $ q) may ask for: those the library reports.
constexpr std::string_view kSettingsQuery = "$q";
constexpr std::array<std::string_view, 5> kSettingsReported = {"m", "r", "s", " q", "\"q"};
// Faint text, which the library ignores, reaches it as a font, which it keeps in its pen.
constexpr std::uint32_t kSgrFaint = 2;
constexpr std::uint32_t kSgrNormalIntensity = 22;
constexpr std::uint32_t kSgrFirstFont = 10;
constexpr std::string_view kFontOff = "\x1b[10m";
// Below this the library joins no character to the one before and draws none wide.
constexpr char32_t kFirstJoinedOrWide = 0x300;
constexpr std::uint32_t kInsertMode = 4;    // SM / RM
constexpr std::uint32_t kAutowrapMode = 7;  // DECSET / DECRST
constexpr std::string_view kReverseVideoOff = "\x1b[?5l";

bool is_intermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2f;
}

bool is_plain_text(unsigned char byte) {
  return byte >= 0x20 && byte < kDel;
}

// Bytes a UTF-8 sequence starting with `lead` takes; 0 for a byte that starts none.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

char32_t decode(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  switch (sequence.size()) {
    case 2:
      return char32_t(byte(0) & 0x1f) << 6 | (byte(1) & 0x3f);
    case 3:
      return char32_t(byte(0) & 0x0f) << 12 | char32_t(byte(1) & 0x3f) << 6 | (byte(2) & 0x3f);
    default:
      return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3f) << 12 |
             char32_t(byte(2) & 0x3f) << 6 | (byte(3) & 0x3f);
  }
}

}  // namespace

void SequenceGuard::set_columns(std::uint16_t columns) {
  one_column_ = columns <= 1;
  cursor_may_have_moved();
}

void SequenceGuard::filter(std::string_view bytes, std::string& out) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (state_ == State::Ground) {
      at = text_run(bytes, at, out);
    } else {
      sequence_byte(static_cast<unsigned char>(bytes[at++]), out);
    }
  }
}

// Ground state: text is checked a run at a time, straight from `bytes`; a control, or a byte that
// continues a character begun in the call before, goes byte by byte.
std::size_t SequenceGuard::text_run(std::string_view bytes, std::size_t at, std::string& out) {
  const auto first = static_cast<unsigned char>(bytes[at]);
  if (!partial_.empty() || first < 0x20 || first == kDel) {
    text_byte(first, out);
    return at + 1;
  }
  std::size_t end = at;
  while (end < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[end]);
    if (byte < 0x80) {
      if (!is_plain_text(byte)) break;
      const std::size_t start = end;
      while (end < bytes.size() && is_plain_text(static_cast<unsigned char>(bytes[end]))) ++end;
      out.append(bytes.substr(start, end - start));
      drew_character();
      continue;
    }
    const std::string_view rest = bytes.substr(end);
    std::size_t invalid = 0;
    const std::size_t length = common::utf8_sequence_length(rest, &invalid);
    if (length > 0) {
      character(rest.substr(0, length), out);
      end += length;
    } else if (invalid == rest.size() && invalid < utf8_length(byte)) {
      partial_.assign(rest);  // the rest of the character comes with the next call
      return bytes.size();
    } else {
      replacement(out);
      end += invalid;
    }
  }
  return end;
}

void SequenceGuard::text_byte(unsigned char byte, std::string& out) {
  if (byte < 0x20 || byte == kDel) {
    end_partial_character(out);
    after_character_ = false;
    if (byte == kEsc) {
      start_escape();
    } else if (byte != 0x00 && byte != kDel && byte != kCan && byte != kSub) {
      cursor_may_have_moved();
      out.push_back(static_cast<char>(byte));
    }
    return;
  }
  partial_.push_back(static_cast<char>(byte));
  while (!partial_.empty()) {
    std::size_t invalid = 0;
    const std::size_t length = common::utf8_sequence_length(partial_, &invalid);
    if (length > 0) {
      character(std::string_view(partial_).substr(0, length), out);
      partial_.erase(0, length);
      continue;
    }
    // The start of a character waits for its other bytes.
    if (invalid == partial_.size() &&
        partial_.size() < utf8_length(static_cast<unsigned char>(partial_[0]))) {
      return;
    }
    replacement(out);
    partial_.erase(0, invalid);
  }
}

void SequenceGuard::end_partial_character(std::string& out) {
  if (partial_.empty()) return;
  partial_.clear();
  replacement(out);
}

// U+FFFD, in place of what is not valid UTF-8.
void SequenceGuard::replacement(std::string& out) {
  drew_character();
  out.append(kReplacementText);
}

// A character that takes a column (or two, `wide`) of its own.
void SequenceGuard::drew_character(bool wide) {
  marks_ = 0;
  last_glyph_has_width_ = true;
  last_glyph_wide_ = wide;
  marks_unsettled_ = false;
  after_character_ = true;
}

// A combining mark: whether it is passed on. After anything but text the library draws it
// alone, a glyph of no width; right after a character it may join it or not.
bool SequenceGuard::drew_mark() {
  if (marks_ >= kMaxCombiningMarks) return false;
  ++marks_;
  if (!after_character_) {
    last_glyph_has_width_ = false;
    marks_unsettled_ = false;
  } else if (last_glyph_has_width_) {
    marks_unsettled_ = true;
  }
  after_character_ = true;
  return true;
}

// Something other than text reached the library, or the screen changed size: marks it drew
// alone may no longer lie under its cursor, so unsettled marks count as drawn alone.
void SequenceGuard::cursor_may_have_moved() {
  if (!marks_unsettled_) return;
  marks_unsettled_ = false;
  last_glyph_has_width_ = false;
}

// One valid UTF-8 character.
void SequenceGuard::character(std::string_view encoded, std::string& out) {
  const char32_t c = encoded.size() == 1 ? static_cast<unsigned char>(encoded[0]) : decode(encoded);
  if (c < kFirstJoinedOrWide) {
    if (c >= 0x80 && c < 0xa0) return;  // a C1 control: the library would move the cursor back
    drew_character();
  } else if (library_joins_to_previous(c)) {
    if (!drew_mark()) return;
  } else if (!library_draws_wide(c)) {
    drew_character();
  } else if (one_column_) {
    drew_character();
    encoded = kReplacementText;
  } else if (!autowrap_ && feed_library_(out).columns_left < 2) {
    marks_ = kMaxCombiningMarks;  // its marks go with it
    return;
  } else {
    drew_character(true);
  }
  out.append(encoded);
}

void SequenceGuard::sequence_byte(unsigned char byte, std::string& out) {
  after_character_ = false;
  if (byte == 0x00 || byte == kDel) return;
  if (byte == kCan || byte == kSub) {
    state_ = State::Ground;
    return;
  }
  if (byte == kEsc) {
    if (state_ == State::String) {
      state_ = State::StringEscape;
    } else {
      start_escape();  // whatever was being read is dropped
    }
    return;
  }
  if (byte == kBel && state_ == State::String) {
    end_string(out);
    return;
  }
  if (byte < 0x20) {
    cursor_may_have_moved();
    out.push_back(static_cast<char>(byte));  // a control acts at once, the sequence goes on
    return;
  }
  switch (state_) {
    case State::Escape:
      escape_byte(byte, out);
      break;
    case State::ControlSequence:
      control_sequence_byte(byte, out);
      break;
    case State::String:
      string_byte(byte);
      break;
    case State::StringEscape:
      if (byte == '\\') {
        end_string(out);
      } else {
        start_escape();  // the string is dropped; the byte follows a plain ESC
        escape_byte(byte, out);
      }
      break;
    case State::Ground:
      break;
  }
}

void SequenceGuard::start_escape() {
  state_ = State::Escape;
  intermediates_.clear();
  overflow_ = false;
}

void SequenceGuard::escape_byte(unsigned char byte, std::string& out) {
  if (is_intermediate(byte)) {
    keep(intermediates_, byte);
    return;
  }
  if (intermediates_.empty()) {
    switch (byte) {
      case '[':
        state_ = State::ControlSequence;
        phase_ = Phase::Leader;
        leader_.clear();
        parameters_.assign(1, Parameter{});
        return;
      case ']':
      case 'P':
        start_string(static_cast<char>(byte), true);
        return;
      case 'X':
      case '^':
      case '_':
        start_string(static_cast<char>(byte), false);
        return;
      default:
        break;
    }
  }
  state_ = State::Ground;
  // With intermediates before it, '[', ']' or 'P' ends an escape sequence; the library would
  // still start a control sequence or a string with it and read the text that follows as its
  // parameters.
  const bool library_misreads = byte == '[' || byte == ']' || byte == 'P';
  // A line of double width (or height) on a screen of one column would have no columns at all.
  const bool no_columns =
      one_column_ && intermediates_ == "#" && (byte == '3' || byte == '4' || byte == '6');
  if (byte <= 0x7e) {
    if (!overflow_ && !library_misreads && !no_columns) {
      cursor_may_have_moved();
      const bool full_reset = byte == 'c' && intermediates_.empty();
      if (full_reset) reset_modes(out);
      out.push_back(static_cast<char>(kEsc));
      out += intermediates_;
      out.push_back(static_cast<char>(byte));
      if (full_reset) out += kReverseVideoOff;
      // The saved cursor may lie off a screen that shrank since it was saved.
      if (byte == '8' && intermediates_.empty()) feed_library_(out);
    }
    return;
  }
  text_byte(byte, out);  // not part of an escape: the ESC is dropped
}

// A leader or intermediate byte; a sequence with more than the library keeps is dropped.
void SequenceGuard::keep(std::string& bytes, unsigned char byte) {
  if (bytes.size() < kMaxLeaderOrIntermediates) {
    bytes.push_back(static_cast<char>(byte));
  } else {
    overflow_ = true;
  }
}

void SequenceGuard::control_sequence_byte(unsigned char byte, std::string& out) {
  if (phase_ == Phase::Leader) {
    if (byte >= 0x3c && byte <= 0x3f) {
      keep(leader_, byte);
      return;
    }
    phase_ = Phase::Parameters;
  }
  if (phase_ == Phase::Parameters) {
    if (byte >= '0' && byte <= '9') {
      Parameter& parameter = parameters_.back();
      parameter.value = std::min(parameter.value * 10 + (byte - '0'), kMaxParameterValue);
      parameter.present = true;
      return;
    }
    if (byte == ':' || byte == ';') {
      parameters_.back().more = byte == ':';
      if (parameters_.size() < kMaxParameters) {
        parameters_.emplace_back();
      } else {
        overflow_ = true;
        parameters_.back() = Parameter{};
      }
      return;
    }
    phase_ = Phase::Intermediates;
    intermediates_.clear();
  }
  if (is_intermediate(byte)) {
    keep(intermediates_, byte);
    return;
  }
  state_ = State::Ground;
  if (byte >= 0x40 && byte <= 0x7e) end_control_sequence(static_cast<char>(byte), out);
  // Any other byte breaks the sequence, which is dropped with it.
}

void SequenceGuard::end_control_sequence(char final_byte, std::string& out) {
  if (overflow_) return;
  const std::size_t count = parameters_.size();
  const bool plain = leader_.empty() && intermediates_.empty();
  if (final_byte == 'b' && plain) {
    write_repeat(out);
    return;
  }
  cursor_may_have_moved();
  if (final_byte == 'm' && plain) {
    const bool normal_intensity = carry_faint_as_font();
    write_sgr(out);
    if (normal_intensity) out += kFontOff;
  } else if ((final_byte == 'h' || final_byte == 'l') && intermediates_.empty() &&
             (leader_.empty() || leader_ == "?")) {
    follow_modes(final_byte == 'h', out);
    for (std::size_t first = 0; first < count; first += kLibraryParameters) {
      write_control_sequence(first, std::min(first + kLibraryParameters, count), final_byte, out);
    }
  } else {
    // A soft reset (DECSTR).
    if (final_byte == 'p' && leader_.empty() && intermediates_ == "!") reset_modes(out);
    write_control_sequence(0, std::min(count, kLibraryParameters), final_byte, out);
  }
}

// The modes a mode change (SM, RM, DECSET, DECRST) sets or resets, as the library reads them:
// every parameter and sub-parameter a mode.
void SequenceGuard::follow_modes(bool set, std::string& out) {
  for (const Parameter& parameter : parameters_) {
    if (!parameter.present) continue;
    if (leader_.empty() && parameter.value == kInsertMode) set_insert_mode(set, out);
    if (leader_ == "?" && parameter.value == kAutowrapMode) autowrap_ = set;
  }
}

// What came before the change is fed to the library in the mode it was sent in.
void SequenceGuard::set_insert_mode(bool on, std::string& out) {
  if (on == insert_mode_) return;
  feed_library_(out);
  insert_mode_ = on;
}

// A full or soft reset: no insert mode, autowrap on.
void SequenceGuard::reset_modes(std::string& out) {
  set_insert_mode(false, out);
  autowrap_ = true;
}

// SGR 2 (faint) becomes SGR 11 (the first alternative font) and SGR 10 to 19 (the fonts) become
// SGR 2, which the library ignores. Whether the sequence ends by turning faint off with SGR 22,
// which leaves the library's font as it was.
bool SequenceGuard::carry_faint_as_font() {
  bool normal_intensity = false;
  for (std::size_t at = 0; at < parameters_.size(); at += sgr_attribute_length(at)) {
    Parameter& attribute = parameters_[at];
    if (attribute.more) continue;
    const std::uint32_t value = attribute.present ? attribute.value : 0;
    if (value == kSgrFaint) {
      attribute.value = kSgrFirstFont + 1;
    } else if (value >= kSgrFirstFont && value <= kSgrFirstFont + 9) {
      attribute.value = kSgrFaint;
    }
    if (value == 0 || value == kSgrFaint) normal_intensity = false;
    if (value == kSgrNormalIntensity) normal_intensity = true;
  }
  return normal_intensity;
}

// The parameters the library reads for the SGR attribute at `at`: the attribute with its
// sub-parameters and, for an extended colour (38, 48), the palette and the values it takes.
std::size_t SequenceGuard::sgr_attribute_length(std::size_t at) const {
  const std::size_t count = parameters_.size();
  std::size_t last = at;
  const Parameter& attribute = parameters_[at];
  if (attribute.present && (attribute.value == 38 || attribute.value == 48) && at + 1 < count) {
    const std::size_t palette = at + 1;
    const std::size_t rest = count - palette - 1;
    std::size_t values = 0;
    if (parameters_[palette].present && parameters_[palette].value == 2) {
      values = std::min<std::size_t>(rest, 3);
    } else if (parameters_[palette].present && parameters_[palette].value == 5) {
      values = std::min<std::size_t>(rest, 1);
    }
    last = palette + values;
  }
  while (last + 1 < count && parameters_[last].more) ++last;
  return last - at + 1;
}

void SequenceGuard::write_sgr(std::string& out) const {
  const std::size_t count = parameters_.size();
  std::size_t first = 0;  // of the sequence being gathered
  std::size_t at = 0;
  auto flush = [&](std::size_t next) {
    if (at > first) write_control_sequence(first, at, 'm', out);
    first = next;
  };
  while (at < count) {
    const std::size_t length = sgr_attribute_length(at);
    const Parameter& attribute = parameters_[at];
    const bool colour_without_palette = length == 1 && at + 1 == count && attribute.present &&
                                        !attribute.more &&
                                        (attribute.value == 38 || attribute.value == 48);
    if (length > kLibraryParameters || colour_without_palette) {
      flush(at + length);
    } else if (at + length - first > kLibraryParameters) {
      flush(at);
    }
    at += length;
  }
  flush(count);
}

// REP: the library repeats its last glyph, and loops forever on one of no width. Marks that
// followed a character were drawn alone if the cell under the cursor holds one (a mark drawn
// alone leaves the cursor on it).
// Of a wide character, the library writes a copy at every other column from the cursor on,
// while the column is before the cursor's column plus the count and before the end of the row,
// and so writes past the row once it writes at the row's last column. A count of an even number
// of the columns left never does.
void SequenceGuard::write_repeat(std::string& out) {
  if (marks_unsettled_) {
    marks_unsettled_ = false;
    if (feed_library_(out).on_mark_drawn_alone) last_glyph_has_width_ = false;
  }
  if (!last_glyph_has_width_) return;
  if (!last_glyph_wide_) {
    write_control_sequence(0, std::min(parameters_.size(), kLibraryParameters), 'b', out);
    return;
  }
  const Parameter& count = parameters_.front();
  const std::uint32_t wanted = count.present && count.value > 0 ? count.value : 1;
  const std::uint32_t left = feed_library_(out).columns_left;
  const std::uint32_t fits = std::min(wanted, left - left % 2);
  if (fits == 0) return;
  if (fits == wanted) {
    write_control_sequence(0, 1, 'b', out);
    return;
  }
  out.push_back(static_cast<char>(kEsc));
  out.push_back('[');
  out += std::to_string(fits);
  out.push_back('b');
}

void SequenceGuard::write_control_sequence(std::size_t first, std::size_t end, char final_byte,
                                           std::string& out) const {
  out.push_back(static_cast<char>(kEsc));
  out.push_back('[');
  out += leader_;
  for (std::size_t i = first; i < end; ++i) {
    const Parameter& parameter = parameters_[i];
    if (parameter.present) out += std::to_string(parameter.value);
    if (i + 1 < end) out.push_back(parameter.more ? ':' : ';');
  }
  out += intermediates_;
  out.push_back(final_byte);
}

void SequenceGuard::start_string(char introducer, bool kept) {
  state_ = State::String;
  string_introducer_ = introducer;
  string_kept_ = kept;
  string_.clear();
}

void SequenceGuard::string_byte(unsigned char byte) {
  if (!string_kept_) return;
  if (string_.size() < kMaxStringBytes) {
    string_.push_back(static_cast<char>(byte));
  } else {
    string_kept_ = false;  // too long: dropped whole
    string_.clear();
  }
}

void SequenceGuard::end_string(std::string& out) {
  state_ = State::Ground;
  if (!string_kept_ || settings_query_unknown_to_library()) return;
  cursor_may_have_moved();
  out.push_back(static_cast<char>(kEsc));
  out.push_back(string_introducer_);
  out += string_;
  out.push_back(static_cast<char>(kEsc));
  out.push_back('\\');
}

bool SequenceGuard::settings_query_unknown_to_library() const {
  const std::string_view string = string_;
  if (string_introducer_ != 'P' || !string.starts_with(kSettingsQuery)) return false;
  const std::string_view setting = string.substr(kSettingsQuery.size());
  return std::find(kSettingsReported.begin(), kSettingsReported.end(), setting) ==
         kSettingsReported.end();
}

}  // namespace kov::tui
