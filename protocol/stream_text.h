#pragma once
// One captured output stream of a job, and the encoding of output text.

#include <optional>
#include <string>

#include "protocol/codec.h"

namespace kov::protocol {

enum class OutputEncoding { Utf8, Base64 };
KOV_CODEC_ENUM(OutputEncoding);

struct StreamText {
  std::string data;
  bool truncated = false;
  OutputEncoding encoding = OutputEncoding::Utf8;
  std::optional<std::string> base64;  // kept as received; left out of the output when absent
  KOV_CODEC(StreamText);
};

}  // namespace kov::protocol
