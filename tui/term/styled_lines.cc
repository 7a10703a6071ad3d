#include "tui/term/styled_lines.h"

#include <algorithm>

namespace kov::tui::term {

namespace {

// The dropped part of a buffer is moved out once it is as large as the kept part (and not tiny),
// so dropping costs in proportion to what is dropped.
constexpr size_t kCompactAt = 64 * 1024;

bool worth_compacting(size_t head, size_t size) {
  return head >= kCompactAt / 8 && head >= size - head;
}

}  // namespace

Line to_line(LineView line) {
  std::vector<Span> spans;
  const size_t n = line.text.size();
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
  return LineView{
      std::string_view(text_).substr(begin.text - text_base_, end.text - begin.text),
      std::span<const StyleRun>(runs_.data() + (begin.run - run_base_), end.run - begin.run)};
}

StyledLines::Start StyledLines::end_of_all() const {
  return Start{text_base_ + text_.size(), run_base_ + runs_.size(), open_.source};
}

LineView StyledLines::line(size_t i) const {
  const size_t at = start_head_ + i;
  const Start end = at + 1 < starts_.size() ? starts_[at + 1] : open_;
  return view(starts_[at], end);
}

LineView StyledLines::open_line() const {
  return view(open_, end_of_all());
}

void StyledLines::append(std::string_view text, const Style& style) {
  if (text.empty()) return;
  const bool has_runs = runs_.size() + run_base_ > open_.run;
  const Style current = has_runs ? runs_.back().style : Style{};
  if (!(current == style)) {
    const auto offset = static_cast<std::uint32_t>(text_base_ + text_.size() - open_.text);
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
  return i < size() ? starts_[start_head_ + i].source : open_.source;
}

void StyledLines::drop_front(size_t count) {
  count = std::min(count, size());
  if (count == 0) return;
  start_head_ += count;
  dropped_ += count;
  const Start first = start_head_ < starts_.size() ? starts_[start_head_] : open_;
  text_head_ = static_cast<size_t>(first.text - text_base_);
  run_head_ = static_cast<size_t>(first.run - run_base_);
  compact();
}

void StyledLines::compact() {
  if (worth_compacting(text_head_, text_.size())) {
    text_.erase(0, text_head_);
    text_base_ += text_head_;
    text_head_ = 0;
  }
  if (worth_compacting(run_head_, runs_.size())) {
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(run_head_));
    run_base_ += run_head_;
    run_head_ = 0;
  }
  if (worth_compacting(start_head_, starts_.size())) {
    starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(start_head_));
    start_head_ = 0;
  }
}

void StyledLines::clear() {
  StyledLines empty;
  std::swap(*this, empty);  // a move would keep the old text's memory
}

}  // namespace kov::tui::term
