/*
 * Binds the members of `ScopeInfo` to their wire names, with `env_count` as a `usize`.
 */
#include "protocol/scope_info.h"

namespace kov::protocol {

KOV_RECORD(ScopeInfo, "ScopeInfo", lenient, field("hash", &ScopeInfo::hash),
           field("parent", &ScopeInfo::parent), field("cwd", &ScopeInfo::cwd),
           field("env_count", &ScopeInfo::env_count, usize))

}  // namespace kov::protocol
