#pragma once
// The state of a job; a cancelled job also carries why it was cancelled.

#include <variant>

#include "protocol/codec.h"

namespace kov::protocol {

enum class CancelReason { User, ChainAborted, Timeout };
KOV_CODEC_ENUM(CancelReason);

namespace job_status {
struct Pending {
  KOV_UNIT(Pending);
};
struct Running {
  KOV_UNIT(Running);
};
struct Done {
  KOV_UNIT(Done);
};
struct Failed {
  KOV_UNIT(Failed);
};
struct Killed {
  KOV_UNIT(Killed);
};
}  // namespace job_status

// `Cancelled` holds its CancelReason directly.
struct JobStatus : std::variant<job_status::Pending, job_status::Running, job_status::Done,
                                job_status::Failed, job_status::Killed, CancelReason> {
  using variant::variant;
  KOV_CODEC(JobStatus);
};

}  // namespace kov::protocol
