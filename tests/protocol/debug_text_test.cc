// Golden table of the debug text of values and of strings.

#include "protocol/debug_text.h"

#include <gtest/gtest.h>

#include "tests/protocol/example_types.h"

namespace kov::protocol::example {
namespace {

// Starts from an empty string because append_debug_string adds to its output argument; the
// surrounding quotes are part of what it appends.
std::string dbg(std::string_view s) {
  std::string out;
  append_debug_string(out, s);
  return out;
}

TEST(DebugString, Escapes) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  // The NUL row passes its length explicitly, since a string_view built from the bare literal
  // would stop at the zero byte and test an empty string. Rows expecting raw UTF-8 use ordinary
  // literals, because a raw literal would keep \xc3 as four characters.
  const Row rows[] = {
      {"abc", R"("abc")"},
      {"a\nb\x1b", R"("a\nb\u{1b}")"},
      {std::string_view("\0", 1), R"("\0")"},
      {"\t\r\n", R"("\t\r\n")"},
      {"\\", R"("\\")"},
      {"\"", R"("\"")"},
      {"'", R"("'")"},
      {"/", R"("/")"},
      {"\x7f", R"("\u{7f}")"},
      {"\x01", R"("\u{1}")"},
      {"\xc3\xa9", "\"\xc3\xa9\""},                  // é, printable
      {"e\xcc\x81", R"("e\u{301}")"},                // combining acute accent extends
      {"\xcc\x81", R"("\u{301}")"},                  // also at the start
      {"\xe2\x80\x8b", R"("\u{200b}")"},             // zero width space (format)
      {"\xe2\x80\x8d", R"("\u{200d}")"},             // zero width joiner
      {"\xc2\xa0", R"("\u{a0}")"},                   // no-break space
      {"\xe3\x80\x80", R"("\u{3000}")"},             // ideographic space
      {"\xe2\x80\xa8", R"("\u{2028}")"},             // line separator
      {"\xe2\x80\xa9", R"("\u{2029}")"},             // paragraph separator
      {"\xee\x80\x80", R"("\u{e000}")"},             // private use
      {"\xcd\xb8", R"("\u{378}")"},                  // unassigned
      {"\xc2\xad", R"("\u{ad}")"},                   // soft hyphen (format)
      {"\xc2\x85", R"("\u{85}")"},                   // C1 control
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji, printable
      {"\xe4\xb8\xad", "\"\xe4\xb8\xad\""},          // CJK, printable
      {"\xef\xbb\xbf", R"("\u{feff}")"},             // byte order mark (format)
      {"", R"("")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.input));
    EXPECT_EQ(dbg(row.input), row.expected);
  }
}

// Debug text differs from the JSON in places: an absent optional is printed as None instead of
// being left out, and Err shows its fields in braces while Ok wraps its value in parentheses.
TEST(DebugText, Structures) {
  EXPECT_EQ(debug_message(Message{Request{1, "op", req::Ping{}}}),
            R"(Request { id: 1, operation_id: Some("op"), payload: Ping })");
  EXPECT_EQ(debug_message(Message{Request{1, std::nullopt, req::Ping{}}}),
            "Request { id: 1, operation_id: None, payload: Ping }");
  EXPECT_EQ(debug_message(Message{Response{2, ResponseError{"busy", "try later"}}}),
            R"(Response { id: 2, payload: Err { code: "busy", message: "try later" } })");
  EXPECT_EQ(debug_response_payload(ResponsePayload{OkPayload{ok::Ack{}}}), "Ok(Ack)");
  EXPECT_EQ(debug_response_payload(ResponsePayload{ResponseError{"busy", "try later"}}),
            R"(Err { code: "busy", message: "try later" })");
  EXPECT_EQ(debug_message(Message{Event{ev::ShuttingDown{"a\nb\x1b"}}}),
            R"(Event { payload: ShuttingDown { reason: "a\nb\u{1b}" } })");
  EXPECT_EQ(debug_message(Message{Event{ev::ScriptFinished{"s", ScriptSource{File{"p"}}}}}),
            R"(Event { payload: ScriptFinished { script_id: "s", source: File { path: "p" } } })");
  EXPECT_EQ(codec::debug_text(ScriptSource{Inline{}}), "Inline");
  EXPECT_EQ(codec::debug_text(OpenHint::Fg), "Fg");
  // The three variant shapes side by side: a wrapped value goes in parentheses, a variant without
  // data is a bare name, and one with fields uses braces.
  EXPECT_EQ(codec::debug_text(JobStatus{CancelReason::User}), "Cancelled(User)");
  EXPECT_EQ(codec::debug_text(JobStatus{Running{}}), "Running");
  EXPECT_EQ(codec::debug_text(JobStatus{Exited{-4}}), "Exited { code: -4 }");
  EXPECT_EQ(codec::debug_text(OkPayload{std::vector<PageInfo>{PageInfo{1, 2, 3, true}}}),
            "PageList([PageInfo { total: 1, offset: 2, limit: 3, has_more: true }])");
  EXPECT_EQ(codec::debug_text(OkPayload{std::vector<PageInfo>{}}), "PageList([])");
  // failed_item_index stays unset to show None. The data bytes must print as numbers, not as "hi",
  // and env is filled with b before a to show that the output is ordered by key.
  Item item;
  item.index = 1;
  item.source = "x";
  item.exit_code = -1;
  item.data = {104, 105};
  item.env = {{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(codec::debug_text(item),
            R"(Item { index: 1, source: "x", exit_code: Some(-1), failed_item_index: None, )"
            R"(data: [104, 105], tags: [], env: {"a": "1", "b": "2"} })");
  req::Handshake h{"s", "/", {}, false};
  EXPECT_EQ(codec::debug_text(RequestPayload{h}),
            R"(Handshake { session_id: "s", cwd: "/", env: {}, refresh: false })");
  EXPECT_EQ(codec::debug_text(StreamText{"t", true, std::nullopt}),
            R"(StreamText { text: "t", truncated: true, base64: None })");
}

}  // namespace
}  // namespace kov::protocol::example
