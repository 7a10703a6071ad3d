#pragma once
// The short road for the most frequent message of all, a job's output: an `OutputChunk` event
// in the compact form a daemon writes (`{"type":"event","payload":{"OutputChunk":{"id":"…",
// "stream":"stdout","data":"…"}}}`, members in that order, no white space), or an
// `OutputChunkBinary` in the same form with `base64` for `data`, is read without building a
// Message: the text stays in the frame when it has no escape, and is decoded into a reused
// buffer when it has. Anything else, including any text the full decoder would refuse, is
// left to deserialize_message, which then gives the same value or the same error.

#include <optional>
#include <string_view>

#include "protocol/decode_buffer.h"
#include "protocol/event_payload.h"

namespace kov::protocol {

struct OutputChunkView {
  OutputStream stream = OutputStream::Stdout;
  std::string_view data;  // in the frame body or in the buffer given
  bool base64 = false;    // an OutputChunkBinary: `data` is its Base64 text, still encoded
};

// The chunk `body` holds, or nullopt when the body is not in the compact form (decode it whole).
std::optional<OutputChunkView> read_output_chunk_view(std::string_view body, DecodeBuffer& buffer);

}  // namespace kov::protocol
