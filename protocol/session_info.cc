/*
 * Binds `SessionInfo` and `ScopeState` to their wire names.
 */
#include "protocol/session_info.h"

namespace kov::protocol {

// Keep the entries in enumerator order, because `wire_name` uses the value as an index:
// `NeedsRefresh` is 2 and must stay third. In the record below, `archived_at_ms` has
// `skip_if_none()`, but the equally optional `scope_hash` does not.
KOV_ENUM(ScopeState, "ScopeState", {"ready_durable", "ReadyDurable"},
         {"ready_volatile", "ReadyVolatile"}, {"needs_refresh", "NeedsRefresh"})

KOV_RECORD(SessionInfo, "SessionInfo", lenient, field("id", &SessionInfo::id),
           field("name", &SessionInfo::name), field("scope_state", &SessionInfo::scope_state),
           field("scope_hash", &SessionInfo::scope_hash),
           field("connected_clients", &SessionInfo::connected_clients, usize),
           field("restart_safe", &SessionInfo::restart_safe),
           field("current", &SessionInfo::current),
           field("created_at_ms", &SessionInfo::created_at_ms),
           field("updated_at_ms", &SessionInfo::updated_at_ms),
           field("archived_at_ms", &SessionInfo::archived_at_ms).skip_if_none())

}  // namespace kov::protocol
