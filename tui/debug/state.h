#pragma once
// The summary of the application state that the debug socket reports, in its wire order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/codec.h"

namespace kov::tui::debug {

struct TuiDebugState {
  std::string mode;   // "JOB" or "CRON"
  std::string focus;  // "input", "main" or "sidebar"
  std::string input;  // the input line's whole text
  bool sidebar_visible = false;
  bool connected = false;
  std::uint64_t job_count = 0;
  std::uint64_t cron_count = 0;
  std::optional<std::uint64_t> active_display_tab;  // written as null when absent
  std::vector<std::string> display_tab_labels;
  bool fg_active = false;
  bool should_quit = false;
  std::uint16_t terminal_width = 0;
  std::uint16_t terminal_height = 0;
  KOV_CODEC(TuiDebugState);
};

}  // namespace kov::tui::debug
