#pragma once
// What a display tab holds: a job's output (or a preview's text) as the bytes came, and the same
// converted into styled lines once, as the bytes arrive, so that appending costs in proportion to
// what is appended and drawing reads ready lines.
//
// The content is bounded: it keeps at most the last 16 MiB of bytes and the last 200,000 lines,
// and its converted text with its style runs (which colours and tabs can make larger than the
// bytes) within twice that many bytes. Older lines are dropped from the front, whole, and counted.
// One line never holds more than 16 MiB: a line that reaches that size is ended there as if a
// line feed had come.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tui/term/ansi_text.h"
#include "tui/term/styled_lines.h"

namespace kov::tui {

inline constexpr size_t kTabMaxBytes = 16 * 1024 * 1024;
inline constexpr size_t kTabMaxLines = 200'000;

class TabContent {
 public:
  TabContent();
  explicit TabContent(std::string_view bytes) : TabContent() { append(bytes); }

  // Replaces the whole content; the old one's memory is given back.
  void assign(std::string_view bytes);
  void append(std::string_view bytes);

  // The bytes of the kept lines (what a copy takes).
  std::string_view bytes() const { return std::string_view(bytes_).substr(bytes_head_); }
  // Lines dropped from the front so far.
  std::uint64_t dropped_lines() const { return converter_.lines().dropped(); }
  // The kept lines: line i is line dropped_lines() + i of the whole output. The last one may be
  // open (more output can still extend it).
  size_t line_count() const { return converter_.line_count(); }
  term::LineView line(size_t i) const { return converter_.line(i); }
  bool line_open(size_t i) const { return i >= converter_.lines().size(); }
  // Different for every content made or assigned (copies share it): whatever was computed from
  // the lines of another generation is void. Appending only adds lines, grows the last one and
  // drops lines from the front.
  std::uint64_t generation() const { return generation_; }

  // Bytes held for the content (its buffers' sizes).
  size_t memory_bytes() const;

 private:
  void feed(std::string_view bytes);
  void drop_to_bounds();

  std::string bytes_;
  size_t bytes_head_ = 0;         // bytes_ before it belong to dropped lines
  std::uint64_t bytes_base_ = 0;  // where bytes_[0] stands in all the output
  term::AnsiConverter converter_;
  std::uint64_t generation_;
};

}  // namespace kov::tui
