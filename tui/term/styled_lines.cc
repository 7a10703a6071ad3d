/*
 * Stores lines as positions in a shared text and a shared run list, and cuts views out of them on
 * request. Appending grows both at the end, and ending a line only records where it started. Views
 * point into this storage, so they must not be kept across an append or a clear.
 */
#include "tui/term/styled_lines.h"

#include <utility>

namespace kov::tui::term {

Line to_line(LineView line) {
  std::vector<Span> spans;
  const size_t n = line.text.size();
  // Without runs the whole text becomes one unstyled span.
  size_t at = line.runs.empty() ? n : line.runs.front().offset;
  if (at > 0) spans.emplace_back(std::string(line.text.substr(0, at)));
  for (size_t i = 0; i < line.runs.size(); ++i) {
    const size_t end = i + 1 < line.runs.size() ? line.runs[i + 1].offset : n;
    const size_t begin = line.runs[i].offset;
    if (end > begin) {
      spans.emplace_back(std::string(line.text.substr(begin, end - begin)), line.runs[i].style);
    }
  }
  return Line(std::move(spans));
}

LineView StyledLines::view(Start begin, Start end) const {
  return LineView{std::string_view(text_).substr(begin.text, end.text - begin.text),
                  std::span<const StyleRun>(runs_.data() + begin.run, end.run - begin.run)};
}

StyledLines::Start StyledLines::end_of_all() const {
  return Start{text_.size(), runs_.size(), open_.source};
}

LineView StyledLines::line(size_t i) const {
  // A line ends where the next begins; the last complete one ends where the open line starts.
  const Start end = i + 1 < starts_.size() ? starts_[i + 1] : open_;
  return view(starts_[i], end);
}

LineView StyledLines::open_line() const {
  return view(open_, end_of_all());
}

void StyledLines::append(std::string_view text, const Style& style) {
  if (text.empty()) return;
  const bool has_runs = runs_.size() > open_.run;
  const Style current = has_runs ? runs_.back().style : Style{};
  // A line that begins in the default style gets no run for it.
  if (!(current == style)) {
    // Offsets count from the line's own start: if it opened at byte 100 and the text holds 105,
    // the run starts at 5.
    const auto offset = static_cast<std::uint32_t>(text_.size() - open_.text);
    runs_.push_back(StyleRun{offset, style});
  }
  text_.append(text);
}

void StyledLines::end_line(std::uint64_t next_source) {
  starts_.push_back(open_);
  open_ = end_of_all();
  open_.source = next_source;
}

std::uint64_t StyledLines::source(size_t i) const {
  return i < size() ? starts_[i].source : open_.source;
}

void StyledLines::clear() {
  StyledLines empty;
  std::swap(*this, empty);  // a move would keep the old text's memory
}

}  // namespace kov::tui::term
