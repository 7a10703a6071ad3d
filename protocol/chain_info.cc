/*
 * Ties the members of the two chain structs to their field names through KOV_RECORD; `index` and
 * `total_jobs` pass `usize` as well, while the other fields give only a name and a member.
 */
#include "protocol/chain_info.h"

namespace kov::protocol {

KOV_RECORD(ChainJobInfo, "ChainJobInfo", lenient, field("index", &ChainJobInfo::index, usize),
           field("pipeline", &ChainJobInfo::pipeline), field("status", &ChainJobInfo::status),
           field("job_id", &ChainJobInfo::job_id), field("start_scope", &ChainJobInfo::start_scope),
           field("end_scope", &ChainJobInfo::end_scope),
           field("open_hint", &ChainJobInfo::open_hint))

KOV_RECORD(ChainInfo, "ChainInfo", lenient, field("id", &ChainInfo::id),
           field("pipeline", &ChainInfo::pipeline),
           field("total_jobs", &ChainInfo::total_jobs, usize), field("jobs", &ChainInfo::jobs))

}  // namespace kov::protocol
