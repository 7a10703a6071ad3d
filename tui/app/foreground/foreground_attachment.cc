/*
 * Keeps app.foreground, the one attached job, in step with the daemon: attaching builds a terminal
 * screen from the snapshot, output is fed into it, and the exit turns it into the card's last
 * body. Replies and events that follow are compared with the attached job and attachment ids, so
 * late ones for an earlier attachment change nothing. For a claim or release of control,
 * handle_role_response settles the pending request and shows failures, while apply_role_changed
 * writes the new role.
 */
#include "tui/app/foreground/foreground_attachment.h"

#include <algorithm>

#include "common/logging.h"
#include "common/utf8.h"
#include "tui/app/app_state.h"
#include "tui/app/foreground/foreground_input.h"

namespace kov::tui {

namespace {

// The test before subtracting keeps a tiny terminal from giving a negative size that the cast
// would turn into a huge one. With margin 2, 80 gives 78, while 2 or less gives 1.
std::uint16_t screen_dimension(std::uint16_t size, std::uint16_t margin) {
  return static_cast<std::uint16_t>(std::max(size > margin ? size - margin : 0, 1));
}

// A reply or event about the attached job: same attachment id, and the same job id (or none
// given with attachment id 0).
bool matches(const App& app, std::string_view job_id, std::uint64_t attachment_id) {
  // False without an attachment, so callers may dereference app.foreground once this returns true.
  if (!app.foreground || app.foreground->attachment_id != attachment_id) return false;
  return app.foreground->job_id == job_id || (job_id.empty() && attachment_id == 0);
}

}  // namespace

std::uint16_t foreground_screen_columns(std::uint16_t columns) {
  return screen_dimension(columns, 2);
}

std::uint16_t foreground_screen_rows(std::uint16_t rows) {
  return screen_dimension(rows, 3);
}

void attach_foreground(App& app, const protocol::ForegroundAttachmentInfo& info,
                       std::optional<size_t> record) {
  if (!info.id.empty() && info.id.front() == 'A') return;
  ForegroundAttachment attachment;
  // The screen gets its size before the snapshot is fed, so the snapshot's text wraps and its
  // cursor moves within the size that will be drawn.
  attachment.screen = TerminalEmulator(foreground_screen_rows(app.terminal_height),
                                       foreground_screen_columns(app.terminal_width));
  attachment.screen.feed(info.snapshot);
  // Requests made under an earlier attachment are forgotten; their late replies then find no entry
  // in handle_role_response and cannot put a failure on the new one.
  app.link.pending_role_requests.clear();
  attachment.record = record;
  attachment.job_id = info.id;
  attachment.attachment_id = info.attachment_id;
  attachment.role = info.role;
  attachment.control_available = info.control_available;
  attachment.snapshot_truncated = info.snapshot_truncated;
  app.foreground = std::move(attachment);
}

// Takes the size of the job's screen, with the margins already off, not that of the terminal. An
// observer sends nothing, so its window does not resize the job for the controller.
void send_foreground_resize(App& app, std::uint16_t columns, std::uint16_t rows) {
  if (!app.foreground || app.foreground->role == protocol::ForegroundRole::Observer) return;
  send_foreground_request(app, protocol::request::FgResize{columns, rows}, "foreground resize");
}

void resize_foreground(App& app, std::uint16_t columns, std::uint16_t rows) {
  if (!app.foreground) return;
  // The local screen is resized for observers too, since they draw it as well. A terminal of 80 x
  // 24 gives a screen of 78 columns and 21 rows.
  app.foreground->screen.resize(foreground_screen_rows(rows), foreground_screen_columns(columns));
  send_foreground_resize(app, screen_dimension(columns, 2), screen_dimension(rows, 3));
}

void apply_role_changed(App& app, std::string_view job_id, std::uint64_t attachment_id,
                        protocol::ForegroundRole role, bool control_available) {
  if (!app.foreground) return;
  if (!matches(app, job_id, attachment_id)) {
    common::log_event(common::LogLevel::Debug, "app", "ignoring stale foreground role response",
                      {{"response_job_id", std::string(job_id)},
                       {"response_attachment_id", std::to_string(attachment_id)},
                       {"attached_job_id", app.foreground->job_id},
                       {"active_attachment_id", std::to_string(app.foreground->attachment_id)}});
    return;
  }
  app.foreground->role = role;
  app.foreground->control_available = control_available;
  app.foreground->status_text.reset();
  // Resizes made while observing were never sent, so a new controller reports its current size at
  // once; otherwise the job would go on drawing for another size.
  if (role == protocol::ForegroundRole::Controller) {
    send_foreground_request(app,
                            protocol::request::FgResize{screen_dimension(app.terminal_width, 2),
                                                        screen_dimension(app.terminal_height, 3)},
                            "foreground resize");
  }
}

// Leaves the role as it was and only sets the status text, for example "claim control failed
// [PROTOCOL]: daemon returned an unexpected role response". A request from an attachment that has
// since been replaced or ended is dropped silently.
void role_request_failed(App& app, const PendingRoleRequest& request, std::string_view code,
                         std::string_view message) {
  if (!app.foreground || app.foreground->job_id != request.job_id ||
      app.foreground->attachment_id != request.attachment_id) {
    return;
  }
  std::string action = request.requested_role == protocol::ForegroundRole::Controller
                           ? "claim control"
                           : "release control";
  app.foreground->status_text =
      action + " failed [" + std::string(code) + "]: " + std::string(message);
}

void handle_role_response(App& app, std::uint32_t id, const protocol::ResponsePayload& payload) {
  auto role = app.link.pending_role_requests.find(id);
  if (role == app.link.pending_role_requests.end()) return;
  PendingRoleRequest request = std::move(role->second);
  // The entry goes before the outcome is known, because pending_role_change would otherwise block
  // every later toggle for this attachment after a failure.
  app.link.pending_role_requests.erase(role);
  if (const auto* error = std::get_if<protocol::ResponseError>(&payload)) {
    role_request_failed(app, request, error->code, error->message);
    return;
  }
  const auto* changed =
      std::get_if<protocol::ok::FgRoleChanged>(&std::get<protocol::OkPayload>(payload));
  // A reply that does match needs nothing more here; the role itself is written by
  // apply_role_changed.
  if (!changed || changed->id != request.job_id ||
      changed->attachment_id != request.attachment_id) {
    role_request_failed(app, request, "PROTOCOL", "daemon returned an unexpected role response");
  }
}

void apply_foreground_output(App& app, std::string_view job_id, std::uint64_t attachment_id,
                             std::span<const std::uint8_t> data) {
  if (!app.foreground) return;
  if (!matches(app, job_id, attachment_id)) {
    common::log_event(common::LogLevel::Debug, "app", "ignoring foreign foreground output",
                      {{"event_job_id", std::string(job_id)},
                       {"event_attachment_id", std::to_string(attachment_id)},
                       {"attached_id", app.foreground->job_id},
                       {"active_attachment_id", std::to_string(app.foreground->attachment_id)}});
    return;
  }
  app.foreground->screen.feed(data);
}

void apply_control_changed(App& app, std::string_view job_id, std::uint64_t attachment_id,
                           bool control_available) {
  // The role stays untouched; the flag decides whether an observer's next toggle may send a claim.
  if (matches(app, job_id, attachment_id)) app.foreground->control_available = control_available;
}

void apply_foreground_exited(App& app, std::string_view job_id, std::uint64_t attachment_id,
                             std::string_view reason) {
  if (!matches(app, job_id, attachment_id)) return;
  // The attachment is moved out before the reset because its ids, card index and screen are still
  // needed below. Input not yet sent is dropped with it.
  ForegroundAttachment attachment = std::move(*app.foreground);
  app.foreground.reset();
  // No reply can matter to this attachment any more, so its role requests go too. This happens
  // before the checks on the card, which may be missing.
  std::erase_if(app.link.pending_role_requests, [&](const auto& entry) {
    return entry.second.job_id == attachment.job_id &&
           entry.second.attachment_id == attachment.attachment_id;
  });
  if (!attachment.record) return;
  CommandRecord* record = record_at(app.main_view, *attachment.record);
  if (!record) return;
  // Both a normal end and a detach count as success; any other reason marks the card as an error.
  record->status =
      reason == "done" || reason == "detached" ? RecordStatus::Success : RecordStatus::Error;
  std::string last_screen = common::to_utf8_lossy(attachment.screen.formatted_contents());
  // A screen without contents leaves the card's existing body in place.
  if (!last_screen.empty()) record->body = std::move(last_screen);
}

}  // namespace kov::tui
