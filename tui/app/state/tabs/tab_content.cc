#include "tui/app/state/tabs/tab_content.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/utf8.h"

namespace kov::tui {
namespace {

// Converted text with its style runs may take twice the bytes (colours add runs; tabs add
// spaces); it is measured after each slice, so it passes that by at most one slice's worth.
constexpr size_t kMaxConverted = 2 * kTabMaxBytes;
constexpr size_t kSlice = 64 * 1024;

std::uint64_t new_generation() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

std::string later_lines_marker(std::uint64_t later) {
  return fmt::format("--- {} later lines not kept ---", later);
}

TabContent::TabContent() : generation_(new_generation()) {}

void TabContent::assign(std::string_view bytes) {
  TabContent fresh(bytes);
  std::swap(*this, fresh);  // a move would keep the old buffers' memory for short new ones
}

void TabContent::append(std::string_view bytes) {
  while (!bytes.empty() && !dropping_) {
    const size_t n = keepable(bytes);
    if (n == 0) break;
    keep(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  drop(bytes);
}

size_t TabContent::keepable(std::string_view bytes) const {
  if (converted_full() || bytes_.size() >= kTabMaxBytes) return 0;
  const size_t room = kTabMaxBytes - bytes_.size();
  size_t n = std::min({bytes.size(), kSlice, room});
  // The bound would cut a character in two: the whole character goes.
  if (n == room && n < bytes.size()) n = common::character_start(bytes, n);
  // Up to the line feed that ends the last line kept.
  size_t lines_left = kTabMaxLines - std::min(kTabMaxLines, converter_.lines().size());
  if (lines_left == 0) return 0;
  for (size_t at = 0; at < n;) {
    const void* feed = std::memchr(bytes.data() + at, '\n', n - at);
    if (!feed) break;
    at = static_cast<size_t>(static_cast<const char*>(feed) - bytes.data()) + 1;
    if (--lines_left == 0) return at;
  }
  return n;
}

bool TabContent::converted_full() const {
  const term::StyledLines& lines = converter_.lines();
  return lines.text_bytes() + lines.run_count() * sizeof(term::StyleRun) >= kMaxConverted;
}

void TabContent::keep(std::string_view bytes) {
  bytes_.append(bytes);
  converter_.feed(bytes);
}

void TabContent::drop(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!dropping_) {
    // The kept part of a line that is cut is ended there.
    dropping_ = true;
    converter_.finish();
    if (!converter_.lines().open_line().text.empty()) converter_.break_line();
  }
  dropped_line_feeds_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  dropped_open_line_ = bytes.back() != '\n';
}

std::uint64_t TabContent::later_lines() const {
  return dropped_line_feeds_ + (dropped_open_line_ ? 1 : 0);
}

size_t TabContent::line_count() const {
  return dropping_ ? converter_.lines().size() : converter_.line_count();
}

std::string TabContent::text() const {
  if (!dropping_) return bytes_;
  std::string text = bytes_;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += later_lines_marker(later_lines());
  return text;
}

size_t TabContent::memory_bytes() const {
  const term::StyledLines& lines = converter_.lines();
  return bytes_.capacity() + lines.text_bytes() + lines.run_count() * sizeof(term::StyleRun) +
         (lines.size() + 1) * 3 * sizeof(std::uint64_t);
}

}  // namespace kov::tui
