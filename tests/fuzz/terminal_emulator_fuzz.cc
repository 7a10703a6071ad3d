// libFuzzer target: the terminal emulator of a foreground job, driven by a script read from the
// input (tests/fuzz/emulator_script.h). Any crash, sanitizer report or broken promise of the
// emulator's interface is a finding.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/emulator_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kov::tui::run_emulator_script(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
