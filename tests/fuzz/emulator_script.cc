#include "tests/fuzz/emulator_script.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "tui/emulator/terminal_emulator.h"

namespace kov::tui {
namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

// The script's bytes, taken from the front; past the end every value reads as 0.
class Script {
 public:
  explicit Script(std::string_view bytes) : bytes_(bytes) {}

  bool done() const { return bytes_.empty(); }

  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }

  std::uint16_t two_bytes() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }

  std::string_view take(std::size_t length) {
    const std::string_view taken = bytes_.substr(0, length);
    bytes_.remove_prefix(taken.size());
    return taken;
  }

 private:
  std::string_view bytes_;
};

// Whether a byte asks for the costly end of a choice: 0xe0 to 0xef, values a mutation seldom makes
// (it makes 0x00 and 0xff often, so neither may ask for much work).
bool costly(std::uint8_t pick) {
  return (pick & 0xf0) == 0xe0;
}

// Screen sizes lean towards the small ones, where edges meet (and which are quick to read
// back), but reach a wide terminal.
std::uint16_t screen_size(Script& script) {
  const std::uint8_t pick = script.byte();
  if (!costly(pick)) return static_cast<std::uint16_t>(pick % 12);
  return static_cast<std::uint16_t>(script.two_bytes() % 401);
}

void read_every_cell(const TerminalEmulator& emulator) {
  const std::uint16_t rows = emulator.rows();
  const std::uint16_t columns = emulator.columns();
  check(rows >= 1 && columns >= 1);
  std::vector<EmulatorCell> cells;
  for (std::uint16_t row = 0; row < rows; ++row) {
    emulator.read_row(row, cells);
    check(cells.size() == columns);
    for (std::uint16_t column = 0; column < columns; ++column) {
      const EmulatorCell& cell = cells[column];
      check(cell.width <= 2);
      check(cell.width != 0 || cell.text.empty());
      // A wide character and the column it covers come together.
      check(cell.width != 2 || (column + 1 < columns && cells[column + 1].width == 0));
      check(cell.width != 0 || (column > 0 && cells[column - 1].width == 2));
      for (unsigned char byte : cell.text) check(byte >= 0x20 && byte != 0x7f);
      check(common::is_valid_utf8(cell.text));
      const EmulatorCell one = emulator.cell(row, column);
      check(one.text == cell.text && one.width == cell.width);
    }
  }
  const EmulatorCursor cursor = emulator.cursor();
  check(cursor.row < rows && cursor.column < columns);
}

// A piece of job output: the next bytes of the script as they are, or a short pattern of them
// repeated, mostly to a few kilobytes, now and then to 8 to 64 KiB: several of the slices the
// emulator feeds its library (at most `most` bytes). Megabytes at once are the unit tests' to
// feed: a fuzz input that costs seconds finds nothing a shorter one would not.
std::string piece(Script& script, std::uint64_t most) {
  const std::uint8_t kind = script.byte();
  if (kind < 224) return std::string(script.take(kind * 16u + script.byte()));
  const std::uint8_t size = script.byte();
  const int power = costly(size) ? 13 + (size & 0x0f) % 4 : size % 13;
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(1u << power, most));
  const std::string_view pattern = script.take(1 + script.byte() % 16);
  std::string repeated;
  repeated.reserve(length + pattern.size());
  while (!pattern.empty() && repeated.size() < length) repeated += pattern;
  return repeated;
}

// The work of a script, counted in screen cells: a few bytes may erase or fill the whole screen
// (a line feed clears a row, a scroll inside margins moves their cells), so a byte fed costs up
// to one screen of cells and a few cells' worth per row beside a cost of its own;
// reading the screen back or resizing it visits each cell at a higher cost. Once a script has
// spent its budget it ends, so that any input runs for seconds under the sanitizers and a
// timeout means a cost beyond one screen per byte.
constexpr std::uint64_t kWorkBudget = 8'000'000'000;
constexpr std::uint64_t kCostPerByte = 1024;
constexpr std::uint64_t kCostPerRow = 64;
constexpr std::uint64_t kReadCostPerCell = 256;
constexpr std::uint64_t kResizeCostPerCell = 512;

std::uint64_t screen_cells(const TerminalEmulator& emulator) {
  return std::uint64_t{emulator.rows()} * emulator.columns();
}

// The most a byte fed can cost.
std::uint64_t byte_cost(const TerminalEmulator& emulator) {
  return screen_cells(emulator) + kCostPerRow * emulator.rows() + kCostPerByte;
}

}  // namespace

void run_emulator_script(std::string_view bytes) {
  Script script(bytes);
  const std::uint16_t rows = screen_size(script);
  TerminalEmulator emulator(rows, screen_size(script));
  std::uint64_t work = 0;
  while (!script.done() && work < kWorkBudget) {
    const std::uint8_t step = script.byte() % 8;
    const std::uint64_t cells = screen_cells(emulator);
    switch (step) {
      case 0: {
        const std::uint16_t new_rows = screen_size(script);
        emulator.resize(new_rows, screen_size(script));
        work += (cells + screen_cells(emulator)) * kResizeCostPerCell;
        break;
      }
      case 1:
        read_every_cell(emulator);
        work += cells * kReadCostPerCell;
        break;
      case 2:
        check(common::is_valid_utf8(emulator.plain_text()));
        work += cells * kReadCostPerCell;
        break;
      case 3:
        (void)common::to_utf8_lossy(emulator.formatted_contents());
        (void)emulator.alternate_screen();
        (void)emulator.application_cursor();
        (void)emulator.bracketed_paste();
        work += cells * kReadCostPerCell;
        break;
      default: {
        const std::uint64_t cost = byte_cost(emulator);
        const std::string bytes = piece(script, (kWorkBudget - work) / cost);
        emulator.feed(bytes);
        work += (bytes.size() + 1) * cost;
        break;
      }
    }
  }
  read_every_cell(emulator);
  check(common::is_valid_utf8(emulator.plain_text()));
  (void)emulator.formatted_contents();
}

}  // namespace kov::tui
