#pragma once
// `kov-client fg watch`: follow a foreground job as a read-only observer, from its screen
// snapshot to its exit, as raw terminal bytes with status lines or as JSON-lines records.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string_view>

#include "client/commands/fg_command.h"
#include "client/config/environment.h"
#include "protocol/foreground_attachment_info.h"

namespace kov::client {

// Connects, binds the selected session, sends FgWatch and relays what the daemon sends for the
// attachment until the job exits. Completes only with the job's exit; every other end is an
// error.
asio::awaitable<void> run_fg_watch(const FgWatchOptions& options, const Environment& env);

// Whether a foreground event with `event_id` and `event_attachment_id` belongs to `attachment`:
// the same attachment id, and the same job id or (for attachment 0) an empty one.
bool is_watched_attachment(const protocol::ForegroundAttachmentInfo& attachment,
                           std::string_view event_id, std::uint64_t event_attachment_id);

}  // namespace kov::client
