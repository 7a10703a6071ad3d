#pragma once
// A request to the debug socket: an id chosen by the client, then the body's members in the same
// object, tagged by "command".
//
//   {"id":1,"command":"capture","styled":false}
//   {"id":1,"command":"send-keys","keys":["tab","enter"]}
//   {"id":1,"command":"state"}

#include <cstdint>
#include <string>
#include <string_view>

#include "tui/debug/request_body.h"

namespace kov::tui::debug {

struct TuiDebugRequest {
  std::uint32_t id = 0;
  TuiDebugRequestBody body{TuiDebugRequestBody::State{}};
  bool operator==(const TuiDebugRequest&) const = default;
};

// The request's compact JSON text, without the line feed; `styled` is always written.
std::string encode_debug_request(const TuiDebugRequest& request);

// Decodes one request line (without its line feed). The command is a name or its number 0 to 4;
// members other than the command's own are refused, except by "state", which ignores them.
// Throws the decode error ("... at line {} column {}").
TuiDebugRequest parse_debug_request(std::string_view line);

}  // namespace kov::tui::debug
