// Replays every input kept for the emulator's fuzz target (the seeds, and each input that once
// crashed the emulator) through the same script the target runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/emulator_script.h"

namespace kov::tui {
namespace {

TEST(EmulatorCorpus, EveryKeptInputRunsToItsEnd) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KOV_EMULATOR_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    run_emulator_script(script);
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace kov::tui
