/*
 * Pins the JSON lines of the debug protocol byte for byte: requests, responses and frame events.
 * The encoders are compared with literal lines and the parsers read those lines back, so a change
 * to field order, defaults or optional fields shows up on one side or the other. Parsers report
 * bad input by throwing common::Error, whose message, with its line and column, is part of what is
 * checked. Two small helpers turn such a throw into a string so that refusals can be kept in
 * tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "common/error.h"
#include "tui/debug/frame_event.h"
#include "tui/debug/request.h"
#include "tui/debug/response.h"

namespace kov::tui::debug {
namespace {

using Body = TuiDebugRequestBody;

// Gives the message of the thrown error, or "decoded" if the line was accepted; that word matches
// no expected message, so a line wrongly accepted fails its comparison. Other exception types are
// not caught and end the test.
std::string request_error(std::string_view line) {
  try {
    parse_debug_request(line);
  } catch (const common::Error& e) {
    return e.message();
  }
  return "decoded";
}

// Same contract as request_error, for an arbitrary call: the result of `f` is dropped and only the
// outcome counts.
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const common::Error& e) {
    return e.message();
  }
  return "decoded";
}

// The written order is `id`, `command`, then the command's own fields, and `styled` is written
// even when false. The reader accepts a line without it, so only the exact comparison guards that.
TEST(DebugRequest, WritesTheDocumentedLines) {
  struct Case {
    Body body;
    std::string line;
  } cases[] = {
      {{Body::Capture{false}}, R"({"id":1,"command":"capture","styled":false})"},
      {{Body::Capture{true}}, R"({"id":1,"command":"capture","styled":true})"},
      {{Body::SendKeys{{"tab", "enter"}}},
       R"({"id":1,"command":"send-keys","keys":["tab","enter"]})"},
      {{Body::WriteChars{"echo hi"}}, R"({"id":1,"command":"write-chars","text":"echo hi"})"},
      {{Body::State{}}, R"({"id":1,"command":"state"})"},
      {{Body::Subscribe{false}}, R"({"id":1,"command":"subscribe","styled":false})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_debug_request({1, c.body}), c.line);
    EXPECT_EQ(parse_debug_request(c.line), (TuiDebugRequest{1, c.body})) << c.line;
  }
}

// A missing `styled` means false, and fields may come in any order. A command may also be given by
// its index in the order capture, send-keys, write-chars, state, subscribe, so 3 is `state` and 0
// is `capture`. `state` ignores extra fields, unlike `capture`, which refuses them. The id may
// reach the largest 32-bit value, 4294967295.
TEST(DebugRequest, DecodesLenientForms) {
  struct Case {
    std::string line;
    TuiDebugRequest request;
  } cases[] = {
      {R"({"id":1,"command":"capture"})", {1, {Body::Capture{false}}}},
      {R"({"id":7,"command":3})", {7, {Body::State{}}}},
      {R"({"id":2,"command":0,"styled":true})", {2, {Body::Capture{true}}}},
      {R"({"id":1,"command":"state","styled":true,"x":[1]})", {1, {Body::State{}}}},
      {R"({"id":1,"command":"send-keys","keys":[]})", {1, {Body::SendKeys{}}}},
      {R"({"id":1,"command":"write-chars","text":""})", {1, {Body::WriteChars{""}}}},
      {R"({"command":"subscribe","id":4294967295})", {4294967295u, {Body::Subscribe{false}}}},
      {"  {\"id\":1,\"command\":\"state\"} \r\n", {1, {Body::State{}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_debug_request(c.line), c.request) << c.line;
}

// The column shows when a fault is noticed. A bad or repeated `id` is reported where it stands: in
// `{"id":1,"id":2` the second key ends at column 12. Faults in the command or its fields are
// reported at the closing brace of the object: `{"id":7,"command":5}` gives column 20, though the
// 5 is at 19. Fields belong to one command, so `keys` is unknown to `write-chars`.
TEST(DebugRequest, RefusalsNameThePlaceOfTheFault) {
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"hello", "expected value at line 1 column 1"},
      {R"([1,2])", "invalid type: sequence, expected struct TuiDebugRequest at line 1 column 5"},
      {R"("x")", "invalid type: string \"x\", expected struct TuiDebugRequest at line 1 column 3"},
      {R"({"id":1,"command":"capture","styled":null})",
       "invalid type: null, expected a boolean at line 1 column 42"},
      {R"({"id":7,"command":5})",
       "invalid value: integer `5`, expected variant index 0 <= i < 5 at line 1 column 20"},
      {R"({"id":1,"command":"Capture"})",
       "unknown variant `Capture`, expected one of `capture`, `send-keys`, `write-chars`, "
       "`state`, `subscribe` at line 1 column 28"},
      {R"({"id":1,"command":true})",
       "invalid type: boolean `true`, expected variant identifier at line 1 column 23"},
      {R"({"id":1,"command":"capture","style":true})",
       "unknown field `style`, expected `styled` at line 1 column 41"},
      {R"({"id":1,"command":"capture","styled":true,"styled":false})",
       "duplicate field `styled` at line 1 column 57"},
      {R"({"command":"state"})", "missing field `id` at line 1 column 19"},
      {R"({"id":1})", "missing field `command` at line 1 column 8"},
      {R"({"id":1,"command":"state","command":"state"})",
       "duplicate field `command` at line 1 column 44"},
      {R"({"id":1,"id":2,"command":"state"})", "duplicate field `id` at line 1 column 12"},
      {R"({"id":1,"command":"send-keys"})", "missing field `keys` at line 1 column 30"},
      {R"({"id":1,"command":"send-keys","keys":"enter"})",
       "invalid type: string \"enter\", expected a sequence at line 1 column 45"},
      {R"({"id":1,"command":"send-keys","keys":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 41"},
      {R"({"id":1,"command":"write-chars"})", "missing field `text` at line 1 column 32"},
      {R"({"id":1,"command":"write-chars","text":"a","keys":[]})",
       "unknown field `keys`, expected `text` at line 1 column 53"},
      {R"({"id":4294967296,"command":"state"})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 16"},
      {R"({"id":-1,"command":"state"})",
       "invalid value: integer `-1`, expected u32 at line 1 column 8"},
      {R"({"id":1.0,"command":"state"})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 9"},
      {R"({"id":1,"command":"state"}{"id":2,"command":"state"})",
       "trailing characters at line 1 column 27"},
      {R"({"id":1,"command":"sta)", "EOF while parsing a string at line 1 column 22"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_error(c.line), c.message) << c.line;
}

// The budget also covers fields that are skipped: `x` means nothing to `state`, yet its nesting
// counts.
TEST(DebugRequest, NestingStopsAtTheDepthBudget) {
  std::string deep =
      R"({"id":1,"command":"state","x":)" + std::string(126, '[') + std::string(126, ']') + "}";
  // The outer object is one level, so 126 arrays make 127 levels, which still pass.
  EXPECT_EQ(parse_debug_request(deep), (TuiDebugRequest{1, {Body::State{}}}));
  // One more array makes 128 levels. The text before the brackets is 30 characters long, so the
  // last bracket is at column 30 + 127 = 157. The arrays are left unclosed, which shows that the
  // limit is hit before the end of input is.
  std::string too_deep = R"({"id":1,"command":"state","x":)" + std::string(127, '[');
  EXPECT_EQ(request_error(too_deep), "recursion limit exceeded at line 1 column 157");
}

// Lets the tables name just the payload: an Ack, capture or state converts to TuiDebugOk at the
// call.
TuiDebugResponse ok(std::uint32_t id, TuiDebugOk value) {
  return {id, {TuiDebugResponseBody::Ok{std::move(value)}}};
}

TEST(DebugResponse, WritesTheDocumentedLines) {
  // The values are positional, in the same order as the fields of the JSON line below; reordering
  // the struct's members would shift them.
  TuiDebugState state{"JOB",        "input", "echo hi", true,  true, 2, 0,
                      std::nullopt, {},      false,     false, 120,  40};
  struct Case {
    TuiDebugResponse response;
    std::string line;
  } cases[] = {
      {ok(1, debug_ok::Ack{}), R"({"id":1,"ok":{"ack":{}}})"},
      {ok(1, TuiDebugCapture{"first row\nsecond row", 80, 24, std::nullopt}),
       R"({"id":1,"ok":{"capture":{"text":"first row\nsecond row","width":80,"height":24}}})"},
      {ok(1, state),
       R"({"id":1,"ok":{"state":{"mode":"JOB","focus":"input","input":"echo hi","sidebar_visible":true,"connected":true,"job_count":2,"cron_count":0,"active_display_tab":null,"display_tab_labels":[],"fg_active":false,"should_quit":false,"terminal_width":120,"terminal_height":40}}})"},
      {{1, {TuiDebugResponseBody::Err{{"UNAVAILABLE", "no rendered frame is available yet"}}}},
       R"({"id":1,"err":{"code":"UNAVAILABLE","message":"no rendered frame is available yet"}})"},
      {ok(9, TuiDebugCapture{"\x1b[1mA\x1b[0m\nb", 1, 2, "s\ttyled"}),
       R"({"id":9,"ok":{"capture":{"text":"\u001b[1mA\u001b[0m\nb","width":1,"height":2,"styled":"s\ttyled"}}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_debug_response(c.response), c.line);
    EXPECT_EQ(parse_debug_response(c.line), c.response) << c.line;
  }
}

// `ok` is tried before `err`: if both are present and `ok` decodes, `err` is ignored; if `ok`
// holds something unusable, such as `"ack":"x"`, the reader falls back to `err`. Structs may also
// come as arrays in field order, so `["t",1,2,"s"]` is text, width, height, styled. Unknown fields
// are skipped, and a null `styled` reads as absent.
TEST(DebugResponse, ReadsEitherFormOfTheBody) {
  TuiDebugState full{"CRON", "main", "", false, false, 0, 0, 3, {"a", "b"}, true, false, 1, 2};
  struct Case {
    std::string line;
    TuiDebugResponse response;
  } cases[] = {
      {R"({"id":1,"ok":{"ack":{"x":1}}})", ok(1, debug_ok::Ack{})},
      {R"({"id":1,"ok":{"ack":[]}})", ok(1, debug_ok::Ack{})},
      {R"({"id":3,"ok":{"ack":{}},"err":{"code":"INTERNAL","message":"m"}})",
       ok(3, debug_ok::Ack{})},
      {R"({"id":3,"ok":{"ack":"x"},"err":{"code":"INTERNAL","message":"m"}})",
       {3, {TuiDebugResponseBody::Err{{"INTERNAL", "m"}}}}},
      {R"({"id":2,"err":["UNAVAILABLE","gone"],"more":1})",
       {2, {TuiDebugResponseBody::Err{{"UNAVAILABLE", "gone"}}}}},
      {R"({"id":1,"ok":{"capture":{"height":2,"text":"t","width":1,"styled":null,"x":0}}})",
       ok(1, TuiDebugCapture{"t", 1, 2, std::nullopt})},
      {R"({"id":1,"ok":{"capture":["t",1,2,"s"]}})", ok(1, TuiDebugCapture{"t", 1, 2, "s"})},
      {R"({"id":1,"ok":{"state":{"mode":"CRON","focus":"main","input":"","sidebar_visible":false,"connected":false,"job_count":0,"cron_count":0,"active_display_tab":3,"display_tab_labels":["a","b"],"fg_active":true,"should_quit":false,"terminal_width":1,"terminal_height":2}}})",
       ok(1, full)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_debug_response(c.line), c.response) << c.line;

  // A state without `active_display_tab` has none.
  full.active_display_tab.reset();
  EXPECT_EQ(
      parse_debug_response(
          R"({"id":1,"ok":{"state":{"mode":"CRON","focus":"main","input":"","sidebar_visible":false,"connected":false,"job_count":0,"cron_count":0,"display_tab_labels":["a","b"],"fg_active":true,"should_quit":false,"terminal_width":1,"terminal_height":2}}})"),
      ok(1, full));
}

// The body is matched by trial, so whatever is wrong inside it gives the same message, placed at
// the closing brace of the whole object. Faults in `id` and in the JSON itself keep their own
// messages. A capture array needs its four elements: `["t",1,2]` is refused, although the object
// form may omit `styled`.
TEST(DebugResponse, Refusals) {
  const std::string no_match =
      "data did not match any variant of untagged enum TuiDebugResponseBody";
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {R"({"id":1,"ok":"ack"})", no_match + " at line 1 column 19"},
      {R"({"id":1,"ok":{}})", no_match + " at line 1 column 16"},
      {R"({"id":1})", no_match + " at line 1 column 8"},
      {R"({"id":1,"ok":{"ack":{}},"ok":{"ack":{}}})", no_match + " at line 1 column 40"},
      {R"({"id":1,"ok":{"capture":["t",1,2]}})", no_match + " at line 1 column 35"},
      {R"({"id":1,"ok":{"state":{"focus":"input"}}})", no_match + " at line 1 column 41"},
      {R"({"id":1,"err":{"code":"X"}})", no_match + " at line 1 column 27"},
      {R"({"ok":{"ack":{}}})", "missing field `id` at line 1 column 17"},
      {R"({"id":1,"id":2,"ok":{"ack":{}}})", "duplicate field `id` at line 1 column 12"},
      {R"([])", "invalid type: sequence, expected struct TuiDebugResponse at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"id":1,"ok":{"ack":{}}} x)", "trailing characters at line 1 column 26"},
  };
  for (const auto& c : cases) {
    // The lambda captures the loop variable by reference, which is fine because error_of calls it
    // before returning.
    EXPECT_EQ(error_of([&] { parse_debug_response(c.line); }), c.message) << c.line;
  }
}

// A frame event has no `id`, and its `event` text is not checked against a fixed name: `other` is
// read as it stands. In array form `styled` still needs its place, filled with null if there is
// none.
TEST(DebugFrameEvent, WritesAndReads) {
  TuiDebugFrameEvent plain{"frame", "first row\nsecond row", 80, 24, std::nullopt};
  const std::string line =
      R"({"event":"frame","text":"first row\nsecond row","width":80,"height":24})";
  EXPECT_EQ(encode_frame_event(plain), line);
  EXPECT_EQ(parse_frame_event(line), plain);

  TuiDebugFrameEvent styled{"frame", "a", 1, 1, "\x1b[31ma\x1b[0m"};
  EXPECT_EQ(encode_frame_event(styled),
            R"({"event":"frame","text":"a","width":1,"height":1,"styled":"\u001b[31ma\u001b[0m"})");
  EXPECT_EQ(parse_frame_event(encode_frame_event(styled)), styled);

  struct Case {
    std::string line;
    TuiDebugFrameEvent event;
  } cases[] = {
      {R"({"height":2,"width":1,"text":"t","event":"other","styled":null})",
       {"other", "t", 1, 2, std::nullopt}},
      {R"(["frame","t",1,2,"s"])", {"frame", "t", 1, 2, "s"}},
      {R"(["frame","t",1,2,null])", {"frame", "t", 1, 2, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_frame_event(c.line), c.event) << c.line;
}

// Unlike responses, events refuse unknown fields, and do so at the key itself: the `id` key ends
// at column 21. Sizes must be whole numbers that fit 16 bits, so 70000 is over the limit of 65535.
// With several fields missing, the first in declaration order is named: `{"text":"t"}` lacks
// `event`, `width` and `height`, and the message names `event`.
TEST(DebugFrameEvent, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {R"({"event":"frame","id":1,"text":"t","width":1,"height":1})",
       "unknown field `id`, expected one of `event`, `text`, `width`, `height`, `styled` at line 1 "
       "column 21"},
      {R"({"event":"frame","text":"t","width":70000,"height":1})",
       "invalid value: integer `70000`, expected u16 at line 1 column 41"},
      {R"({"event":"frame","text":"t","width":1.5,"height":1})",
       "invalid type: floating point `1.5`, expected u16 at line 1 column 39"},
      {R"({"event":"frame","text":"t","text":"u","width":1,"height":1})",
       "duplicate field `text` at line 1 column 34"},
      {R"({"event":"frame","width":1,"height":1})", "missing field `text` at line 1 column 38"},
      {R"({"text":"t"})", "missing field `event` at line 1 column 12"},
      {R"(["frame","t"])",
       "invalid length 2, expected struct TuiDebugFrameEvent with 5 elements at line 1 column 13"},
      {R"(7)", "invalid type: integer `7`, expected struct TuiDebugFrameEvent at line 1 column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { parse_frame_event(c.line); }), c.message) << c.line;
  }
}

}  // namespace
}  // namespace kov::tui::debug
