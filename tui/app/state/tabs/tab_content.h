#pragma once
// What a display tab holds: a job's output (or a preview's text) as the bytes came, and the same
// converted into styled lines once, as the bytes arrive, so that appending costs in proportion to
// what is appended and drawing reads ready lines.
//
// The content is bounded, so that a tab that follows a job that never ends stops growing: it
// keeps the first 16 MiB of bytes and the first 200,000 lines of the output, and no more bytes
// once its converted text with its style runs (which colours and tabs can make larger than the
// bytes) has passed twice that many bytes. What comes after is not kept: its line feeds are
// counted and the bytes dropped. Nothing kept ever moves: a body drawn from the first line shows
// the same rows however much more comes. When the cut falls inside a line, the kept part of it
// is ended there, as a line feed would, and the rest counts as a later line. Once something was
// dropped, the content's last line is "--- {n} later lines not kept ---" (see text()), so that a
// copy does not pass for the whole output.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tui/term/ansi_text.h"
#include "tui/term/styled_lines.h"

namespace kov::tui {

inline constexpr size_t kTabMaxBytes = 16 * 1024 * 1024;
inline constexpr size_t kTabMaxLines = 200'000;

// The content's last line once `later` lines were not kept.
std::string later_lines_marker(std::uint64_t later);

class TabContent {
 public:
  TabContent();
  explicit TabContent(std::string_view bytes) : TabContent() { append(bytes); }

  // Replaces the whole content; the old one's memory is given back.
  void assign(std::string_view bytes);
  void append(std::string_view bytes);

  // The whole content, what a copy takes: the kept bytes and, once something was dropped, the
  // marker line after them (on a line of its own).
  std::string text() const;
  // The kept bytes: the first bytes of the output.
  std::string_view bytes() const { return bytes_; }
  // Lines of the output after the kept ones (0 while nothing was dropped): the line feeds that
  // were dropped, and one more when the dropped bytes end inside a line.
  std::uint64_t later_lines() const;
  // The kept lines; the last one may be open (more output can still extend it) until something
  // is dropped. The marker line is not one of them.
  size_t line_count() const;
  term::LineView line(size_t i) const { return converter_.line(i); }
  bool line_open(size_t i) const { return !dropping_ && i >= converter_.lines().size(); }
  // Different for every content made or assigned (copies share it): whatever was computed from
  // the lines of another generation is void. Appending only adds lines and grows the last one
  // (or, at the cut, ends it).
  std::uint64_t generation() const { return generation_; }

  // Bytes held for the content (its buffers' sizes).
  size_t memory_bytes() const;

 private:
  // How many of the first bytes of `bytes`, the next ones of the output, can be kept now (at most
  // one slice).
  size_t keepable(std::string_view bytes) const;
  bool converted_full() const;
  void keep(std::string_view bytes);
  void drop(std::string_view bytes);

  std::string bytes_;
  term::AnsiConverter converter_;
  bool dropping_ = false;  // something was dropped: nothing more is kept
  std::uint64_t dropped_line_feeds_ = 0;
  bool dropped_open_line_ = false;  // the dropped bytes end inside a line
  std::uint64_t generation_;
};

}  // namespace kov::tui
