/*
 * Defines the wire form of a job record, where two optional fields are skipped when empty.
 */
#include "protocol/job_info.h"

namespace kov::protocol {

// `exit_code`, the scopes and the chain fields are optional too but carry no skip mark, unlike
// `session_id` and `pending_reason`.
KOV_RECORD(JobInfo, "JobInfo", lenient, field("id", &JobInfo::id),
           field("session_id", &JobInfo::session_id).skip_if_none(),
           field("status", &JobInfo::status), field("pipeline", &JobInfo::pipeline),
           field("exit_code", &JobInfo::exit_code), field("start_scope", &JobInfo::start_scope),
           field("end_scope", &JobInfo::end_scope), field("open_hint", &JobInfo::open_hint),
           field("chain_id", &JobInfo::chain_id),
           field("chain_index", &JobInfo::chain_index, usize),
           field("chain_total", &JobInfo::chain_total, usize),
           field("pending_reason", &JobInfo::pending_reason).skip_if_none())

}  // namespace kov::protocol
