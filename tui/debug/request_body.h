#pragma once
// The body of one debug control request: what `kov-tui debug <command>` asks of a running
// interface. On the wire it is tagged by "command" ("capture", "send-keys", "write-chars",
// "state", "subscribe").

#include <string>
#include <variant>
#include <vector>

namespace kov::tui::debug {

struct TuiDebugRequestBody {
  struct Capture {
    bool styled = false;
    bool operator==(const Capture&) const = default;
  };
  struct SendKeys {
    std::vector<std::string> keys;  // key tokens, not parsed here
    bool operator==(const SendKeys&) const = default;
  };
  struct WriteChars {
    std::string text;
    bool operator==(const WriteChars&) const = default;
  };
  struct State {
    bool operator==(const State&) const = default;
  };
  struct Subscribe {
    bool styled = false;
    bool operator==(const Subscribe&) const = default;
  };

  std::variant<Capture, SendKeys, WriteChars, State, Subscribe> value;
  bool operator==(const TuiDebugRequestBody&) const = default;
};

}  // namespace kov::tui::debug
