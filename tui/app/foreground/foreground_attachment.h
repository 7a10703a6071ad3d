#pragma once
// What replies and events do to the one attached interactive foreground job.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/foreground_attachment_info.h"
#include "protocol/message.h"
#include "tui/app/state/foreground_attachment_state.h"
#include "tui/app/state/pending_role_request.h"

namespace kov::tui {

struct App;

// The size of the job's screen on a terminal of `columns` x `rows`: two columns and three rows
// less (border and footer), at least 1 x 1.
std::uint16_t foreground_screen_columns(std::uint16_t columns);
std::uint16_t foreground_screen_rows(std::uint16_t rows);

// The FgAttached reply, after its card was completed (`record`).
void attach_foreground(App& app, const protocol::ForegroundAttachmentInfo& info,
                       std::optional<size_t> record);
// FgResize when this client controls the job.
void send_foreground_resize(App& app, std::uint16_t columns, std::uint16_t rows);
// A terminal resize while attached: the screen follows, a controller tells the daemon.
void resize_foreground(App& app, std::uint16_t columns, std::uint16_t rows);
void apply_role_changed(App& app, std::string_view job_id, std::uint64_t attachment_id,
                        protocol::ForegroundRole role, bool control_available);
void role_request_failed(App& app, const PendingRoleRequest& request, std::string_view code,
                         std::string_view message);
// The reply to request `id` when it is a claim or release of control in flight: the request
// leaves App::link.pending_role_requests, and an error, or an Ok other than the FgRoleChanged of
// its job and attachment, fails it. Any other reply is left alone.
void handle_role_response(App& app, std::uint32_t id, const protocol::ResponsePayload& payload);
void apply_foreground_output(App& app, std::string_view job_id, std::uint64_t attachment_id,
                             std::span<const std::uint8_t> data);
void apply_control_changed(App& app, std::string_view job_id, std::uint64_t attachment_id,
                           bool control_available);
// A matching exit ends the attachment; the card gets its final status and the last screen.
void apply_foreground_exited(App& app, std::string_view job_id, std::uint64_t attachment_id,
                             std::string_view reason);

}  // namespace kov::tui
