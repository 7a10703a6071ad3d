#include "protocol/output_chunk_view.h"

#include "common/error.h"
#include "protocol/json_reader.h"

namespace kov::protocol {
namespace {

constexpr std::string_view kHead = R"({"type":"event","payload":{"OutputChunk":{"id":")";
constexpr std::string_view kStdout = R"(","stream":"stdout","data":")";
constexpr std::string_view kStderr = R"(","stream":"stderr","data":")";
constexpr std::string_view kTail = "}}}";

// Steps over a job id of plain printable ASCII up to its closing quote; false for anything else
// (escapes, other text, no quote), which the full decoder is left to judge.
bool skip_plain_id(std::string_view body, std::size_t& at) {
  for (; at < body.size(); ++at) {
    const char c = body[at];
    if (c == '"') return true;
    if (c < 0x20 || c > 0x7e || c == '\\') return false;
  }
  return false;
}

}  // namespace

std::optional<OutputChunkView> read_output_chunk_view(std::string_view body, DecodeBuffer& buffer) {
  if (!body.starts_with(kHead)) return std::nullopt;
  std::size_t at = kHead.size();
  if (!skip_plain_id(body, at)) return std::nullopt;
  OutputChunkView chunk;
  const std::string_view rest = body.substr(at);
  if (rest.starts_with(kStdout)) {
    chunk.stream = OutputStream::Stdout;
  } else if (rest.starts_with(kStderr)) {
    chunk.stream = OutputStream::Stderr;
  } else {
    return std::nullopt;
  }
  at += kStdout.size();
  json::StringRead data;
  try {
    data = json::read_string_at(body, at, buffer);
  } catch (const common::Error&) {
    return std::nullopt;  // the full decoder reports it, with its own context
  }
  if (body.substr(data.end) != kTail) return std::nullopt;
  chunk.data = data.value;
  return chunk;
}

}  // namespace kov::protocol
