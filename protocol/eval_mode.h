#pragma once
// The prompt mode in which a command line was submitted: a job or a cron.

#include "protocol/codec.h"

namespace kov::protocol {

enum class EvalMode { Job, Cron };
KOV_CODEC_ENUM(EvalMode);

}  // namespace kov::protocol
