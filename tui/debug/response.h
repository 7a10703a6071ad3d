#pragma once
// A reply of the debug socket: the id of the request it answers, then either `ok` with what was
// asked for or `err` with the failure. The reply names no variant; the one member tells.
//
//   {"id":1,"ok":{"ack":{}}}
//   {"id":1,"ok":{"capture":{"text":"...","width":80,"height":24}}}
//   {"id":1,"err":{"code":"UNAVAILABLE","message":"no rendered frame is available yet"}}

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/codec.h"
#include "tui/debug/capture.h"
#include "tui/debug/error.h"
#include "tui/debug/state.h"

namespace kov::tui::debug {

namespace debug_ok {
// The empty acknowledgement of send-keys, write-chars and subscribe.
struct Ack {
  KOV_CODEC(Ack);
};
}  // namespace debug_ok

// What a successful request gives back: {"ack":{}}, {"capture":{...}} or {"state":{...}}.
struct TuiDebugOk : std::variant<debug_ok::Ack, TuiDebugCapture, TuiDebugState> {
  using variant::variant;
  KOV_CODEC(TuiDebugOk);
};

struct TuiDebugResponseBody {
  struct Ok {
    TuiDebugOk ok;
    bool operator==(const Ok&) const = default;
  };
  struct Err {
    TuiDebugError err;
    bool operator==(const Err&) const = default;
  };
  std::variant<Ok, Err> value;
  bool operator==(const TuiDebugResponseBody&) const = default;
};

struct TuiDebugResponse {
  std::uint32_t id = 0;  // the request's id; 0 when the request line could not be read
  TuiDebugResponseBody body;
  bool operator==(const TuiDebugResponse&) const = default;
};

// The reply's compact JSON text, without the line feed.
std::string encode_debug_response(const TuiDebugResponse& response);

// Decodes one reply line (without its line feed). Other members beside `id` and `ok`/`err` are
// ignored; a reply with a well-formed `ok` is a success even when it also holds `err`. Throws the
// decode error ("... at line {} column {}").
TuiDebugResponse parse_debug_response(std::string_view line);

}  // namespace kov::tui::debug
