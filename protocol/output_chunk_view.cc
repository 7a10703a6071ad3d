#include "protocol/output_chunk_view.h"

#include "common/error.h"
#include "protocol/json_reader.h"

namespace kov::protocol {
namespace {

// The compact form of each of the two events, up to the text of the member that holds the
// output; the job id and the stream name come between.
struct Form {
  std::string_view head;
  std::string_view to_stdout;
  std::string_view to_stderr;
  bool base64;
};
constexpr Form kText = {R"({"type":"event","payload":{"OutputChunk":{"id":")",
                        R"(","stream":"stdout","data":")", R"(","stream":"stderr","data":")",
                        false};
constexpr Form kBinary = {R"({"type":"event","payload":{"OutputChunkBinary":{"id":")",
                          R"(","stream":"stdout","base64":")", R"(","stream":"stderr","base64":")",
                          true};
constexpr std::string_view kTail = "}}}";
// Both stream names have one length: the text after them starts at the same place.
static_assert(kText.to_stdout.size() == kText.to_stderr.size() &&
              kBinary.to_stdout.size() == kBinary.to_stderr.size());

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
  const Form* form = body.starts_with(kText.head)     ? &kText
                     : body.starts_with(kBinary.head) ? &kBinary
                                                      : nullptr;
  if (!form) return std::nullopt;
  std::size_t at = form->head.size();
  if (!skip_plain_id(body, at)) return std::nullopt;
  OutputChunkView chunk;
  chunk.base64 = form->base64;
  const std::string_view rest = body.substr(at);
  if (rest.starts_with(form->to_stdout)) {
    chunk.stream = OutputStream::Stdout;
  } else if (rest.starts_with(form->to_stderr)) {
    chunk.stream = OutputStream::Stderr;
  } else {
    return std::nullopt;
  }
  at += form->to_stdout.size();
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
