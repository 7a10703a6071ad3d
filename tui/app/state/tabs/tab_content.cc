#include "tui/app/state/tabs/tab_content.h"

#include <algorithm>
#include <atomic>

namespace kov::tui {
namespace {

// Converted text with its style runs may take twice the bytes before lines are dropped for it
// (colours add runs; tabs add spaces).
constexpr size_t kMaxConverted = 2 * kTabMaxBytes;
// Bytes are converted in slices of this size, so that a bound is kept within one slice even when
// a single append brings megabytes.
constexpr size_t kSlice = 1024 * 1024;
// The bytes of dropped lines are moved out of the buffer once they are as many as the kept ones.
constexpr size_t kCompactAt = 64 * 1024;

size_t converted_size(term::LineView line) {
  return line.text.size() + line.runs.size() * sizeof(term::StyleRun);
}

std::uint64_t new_generation() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

TabContent::TabContent() : generation_(new_generation()) {}

void TabContent::assign(std::string_view bytes) {
  TabContent fresh(bytes);
  std::swap(*this, fresh);  // a move would keep the old buffers' memory for short new ones
}

void TabContent::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kSlice);
    feed(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
}

void TabContent::feed(std::string_view bytes) {
  bytes_.append(bytes);
  converter_.feed(bytes);
  const term::StyledLines& lines = converter_.lines();
  if (converter_.fed() - lines.source(lines.size()) >= kTabMaxBytes ||
      converted_size(lines.open_line()) >= kMaxConverted) {
    converter_.break_line();
  }
  drop_to_bounds();
}

void TabContent::drop_to_bounds() {
  term::StyledLines& lines = converter_.lines();
  const size_t count = converter_.line_count();
  size_t converted = lines.text_bytes() + lines.run_count() * sizeof(term::StyleRun);
  size_t drop = 0;
  while (drop < lines.size() &&
         (count - drop > kTabMaxLines || converter_.fed() - lines.source(drop) > kTabMaxBytes ||
          converted > kMaxConverted)) {
    converted -= converted_size(lines.line(drop));
    ++drop;
  }
  if (drop == 0) return;
  lines.drop_front(drop);
  bytes_head_ = static_cast<size_t>(lines.source(0) - bytes_base_);
  if (bytes_head_ >= kCompactAt && bytes_head_ >= bytes_.size() - bytes_head_) {
    bytes_.erase(0, bytes_head_);
    bytes_base_ += bytes_head_;
    bytes_head_ = 0;
  }
}

size_t TabContent::memory_bytes() const {
  const term::StyledLines& lines = converter_.lines();
  return bytes_.capacity() + lines.text_bytes() + lines.run_count() * sizeof(term::StyleRun) +
         (lines.size() + 1) * 3 * sizeof(std::uint64_t);
}

}  // namespace kov::tui
