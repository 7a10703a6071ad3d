#pragma once
// Input lines written as text with the cursor marked by "|" (the texts hold no "|" of their own).

#include <string>
#include <string_view>

#include "tui/app/state/screen/input_line.h"

namespace kov::tui::testing {

inline InputLine parse(std::string_view marked) {
  InputLine line;
  size_t bar = marked.find('|');
  line.text = std::string(marked.substr(0, bar));
  line.text += marked.substr(bar + 1);
  line.cursor = bar;
  return line;
}

inline std::string show(const InputLine& line) {
  std::string out = line.text;
  out.insert(line.cursor, "|");
  return out;
}

}  // namespace kov::tui::testing
