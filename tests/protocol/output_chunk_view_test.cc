// The short road for output chunks against the full decoder: whatever it reads must be what
// deserialize_message reads, and whatever it leaves must be left whole (a refusal stays the full
// decoder's refusal).

#include "protocol/output_chunk_view.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>

#include "common/error.h"
#include "protocol/message.h"

namespace kov::protocol {
namespace {

std::string chunk_body(std::string_view stream, std::string_view data_json,
                       std::string_view id = "j1") {
  return std::string(R"({"type":"event","payload":{"OutputChunk":{"id":")") + std::string(id) +
         R"(","stream":")" + std::string(stream) + R"(","data":")" + std::string(data_json) +
         R"("}}})";
}

std::string describe(OutputStream stream, bool base64, std::string_view text) {
  return std::string("ok ") + (stream == OutputStream::Stderr ? "stderr " : "stdout ") +
         (base64 ? "base64 " : "") + std::string(text);
}

// What the full decoder makes of the body: "ok <stream> [base64 ]<text>", or "err <message>",
// or "other".
std::string full_outcome(std::string_view body) {
  try {
    Message message = deserialize_message(body);
    const auto* event = std::get_if<Event>(&message);
    if (!event) return "other";
    if (const auto* chunk = std::get_if<event::OutputChunk>(&event->payload)) {
      return describe(chunk->stream, false, chunk->data);
    }
    if (const auto* chunk = std::get_if<event::OutputChunkBinary>(&event->payload)) {
      return describe(chunk->stream, true, chunk->base64);
    }
    return "other";
  } catch (const common::Error& error) {
    return "err " + error.message();
  }
}

// Checks the short road against the full decoder; true when the short road read the chunk (it
// must then be what the full decoder reads).
bool agrees(std::string_view body, DecodeBuffer& buffer) {
  const std::optional<OutputChunkView> chunk = read_output_chunk_view(body, buffer);
  if (!chunk) return false;  // left whole: the full decoder's reading is the only one
  EXPECT_EQ(describe(chunk->stream, chunk->base64, chunk->data), full_outcome(body)) << body;
  return true;
}

TEST(OutputChunkView, ReadsCompactChunksAsTheFullDecoderDoes) {
  struct Row {
    std::string body;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {chunk_body("stdout", "plain text, no escape"), "ok stdout plain text, no escape"},
      {chunk_body("stderr", ""), "ok stderr "},
      {chunk_body("stdout", R"(y built 0123456789\ny built 0123456789\n)"),
       "ok stdout y built 0123456789\ny built 0123456789\n"},
      {chunk_body("stdout", R"(q\" b\\ s\/ \b\f\n\r\t)"), "ok stdout q\" b\\ s/ \b\f\n\r\t"},
      {chunk_body("stdout", R"(\u00e9 \ud83d\ude00 \u001b[31m)"),
       "ok stdout \xc3\xa9 \xf0\x9f\x98\x80 \x1b[31m"},
      {chunk_body("stdout", "raw \xc3\xa9 \xe2\x82\xac"), "ok stdout raw \xc3\xa9 \xe2\x82\xac"},
      {R"({"type":"event","payload":{"OutputChunkBinary":{"id":"j1","stream":"stdout","base64":"YQ=="}}})",
       "ok stdout base64 YQ=="},
      {R"({"type":"event","payload":{"OutputChunkBinary":{"id":"j1","stream":"stderr","base64":"\/w=="}}})",
       "ok stderr base64 /w=="},
      // Not Base64 at all: still the text; decoding it is the reader's business.
      {R"({"type":"event","payload":{"OutputChunkBinary":{"id":"j1","stream":"stdout","base64":"!"}}})",
       "ok stdout base64 !"},
  };
  DecodeBuffer buffer;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    const std::optional<OutputChunkView> chunk = read_output_chunk_view(row.body, buffer);
    ASSERT_TRUE(chunk.has_value());
    EXPECT_TRUE(agrees(row.body, buffer));
    EXPECT_EQ(full_outcome(row.body), row.expected);
  }
}

TEST(OutputChunkView, TextWithoutEscapesStaysInTheFrame) {
  const std::string body = chunk_body("stdout", std::string(70000, 'x'));
  DecodeBuffer buffer;
  const std::optional<OutputChunkView> chunk = read_output_chunk_view(body, buffer);
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(chunk->data.size(), 70000u);
  EXPECT_GE(chunk->data.data(), body.data());
  EXPECT_LE(chunk->data.data() + chunk->data.size(), body.data() + body.size());
}

TEST(OutputChunkView, LeavesEveryOtherFormToTheFullDecoder) {
  // Valid, but not the compact form: the full decoder reads them.
  const std::vector<std::string> valid = {
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"a","x":1}}})",
      R"({"type":"event","payload":{"OutputChunk":{"stream":"stdout","id":"j1","data":"a"}}})",
      R"({"type": "event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"a"}}})",
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"a"}}} )",
      R"({"type":"event","payload":{"OutputChunk":["j1","stdout","a"]}})",
      R"({"payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"a"}},"type":"event"})",
      chunk_body("stdout", "a", R"(j\u0031)"),
      chunk_body("stdout", "a", "j\xc3\xa9"),
      R"({"type":"event","payload":{"OutputChunkBinary":{"stream":"stdout","id":"j1","base64":"YQ=="}}})",
      R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}}}})",
  };
  // Refused by the full decoder, with its own message and position.
  const std::vector<std::string> refused = {
      chunk_body("stdin", "a"),
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","base64":"YQ=="}}})",
      chunk_body("stdout", R"(bad \x escape)"),
      chunk_body("stdout", "raw \x01 control"),
      chunk_body("stdout", "bad \xc3\x28 UTF-8"),
      chunk_body("stdout", R"(\ud83d alone)"),
      chunk_body("stdout", R"(\u12)"),
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"unterminated)",
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"a"}}}x)",
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"a"}})",
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1","stream":"stdout","data":"a\"}}})",
      R"({"type":"event","payload":{"OutputChunk":{"id":"j1)",
  };
  DecodeBuffer buffer;
  for (const std::string& body : valid) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(read_output_chunk_view(body, buffer).has_value());
    EXPECT_NE(full_outcome(body).substr(0, 4), "err ");
  }
  for (const std::string& body : refused) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(read_output_chunk_view(body, buffer).has_value());
    EXPECT_EQ(full_outcome(body).substr(0, 4), "err ");
  }
}

// Random data texts made of plain runs, every kind of escape and raw UTF-8, now and then a
// broken piece, across the 16-byte blocks of the scanner.
TEST(OutputChunkView, AgreesWithTheFullDecoderOnRandomText) {
  const std::vector<std::string> pieces = {"y built 0123456789",
                                           "x",
                                           R"(\n)",
                                           R"(\t)",
                                           R"(\")",
                                           R"(\\)",
                                           R"(\/)",
                                           R"(\r)",
                                           R"(\u0041)",
                                           R"(\u00e9)",
                                           "\xc3\xa9",
                                           "\xf0\x9f\x98\x80",
                                           R"(\ud83d\ude00)",
                                           "0123456789abcdef0123456789abcdef"};
  const std::vector<std::string> broken = {R"(\x)",   "\x01",       "\xc3",        R"(\udc00)",
                                           R"(\u00)", R"(\ud83dx)", "\xed\xa0\x80"};
  std::mt19937 rng(7);
  DecodeBuffer buffer;
  int read = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string data;
    const int count = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < count; ++i) {
      data += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
    }
    if (round % 10 == 0) {
      const std::string& bad =
          broken[std::uniform_int_distribution<std::size_t>(0, broken.size() - 1)(rng)];
      data.insert(std::uniform_int_distribution<std::size_t>(0, data.size())(rng), bad);
    }
    const std::string body = chunk_body(round % 2 ? "stderr" : "stdout", data);
    SCOPED_TRACE(body);
    if (agrees(body, buffer)) ++read;
  }
  EXPECT_GT(read, 2500);  // the compact form is read on the short road, not left whole
}

}  // namespace
}  // namespace kov::protocol
