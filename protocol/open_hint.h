#pragma once
// How a client opens a job's output: by following its stream or by attaching to its terminal.

#include "protocol/codec.h"

namespace kov::protocol {

enum class OpenHint { Stream, Fg };
KOV_CODEC_ENUM(OpenHint);

}  // namespace kov::protocol
