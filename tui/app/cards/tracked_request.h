#pragma once
// Sending requests from the App and finishing the records of visible commands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/request_payload.h"
#include "tui/app/app_state.h"

namespace kov::tui {

// Queues `request` on the current connection without waiting: the id it was queued under, or
// the refusal's text ("writer queue is full", "writer task is closed", a missing capability).
// The App must have a connection.
std::variant<std::uint32_t, std::string> queue_request(App& app, protocol::RequestPayload request);

// Queues `request` and remembers `pending` under its id. Offline: dropped silently. Refused:
// warning "failed to send {label}: {refusal}" and dropped. True when queued. Leaves the idle
// flag alone.
bool send_tracked_request(App& app, protocol::RequestPayload request, std::string_view label,
                          PendingRequest pending);

// Finishes the visible record of `pending`: its record, or a new one made from its input and
// mode; body = its warnings joined with `text`; the given status and, when given, label.
// Returns the record index.
size_t complete_command_record(App& app, const PendingRequest& pending, std::string_view text,
                               RecordStatus status, std::optional<std::string> label);

}  // namespace kov::tui
