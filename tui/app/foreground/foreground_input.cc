/*
 * Turns keys, pastes and control changes into requests for the attached job. Typed bytes gather in
 * the attachment's unsent_input and leave as one FgInput when flush_foreground_input runs. Other
 * requests flush those bytes first, so the daemon's queue keeps the order in which the user acted.
 * Input is accepted only while this client is the controller, and a control toggle also records
 * its request id so that the reply can be matched.
 */
#include "tui/app/foreground/foreground_input.h"

#include <utility>

#include "common/logging.h"
#include "common/utf8.h"
#include "tui/app/app_state.h"
#include "tui/app/cards/tracked_request.h"

namespace kov::tui {

namespace {

using term::Key;
using term::KeyModifiers;

constexpr std::string_view kBracketStart = "\x1b[200~";
constexpr std::string_view kBracketEnd = "\x1b[201~";
// Key bytes waiting for the job go out once they reach this many, so that no FgInput grows
// without bound however many keys come before one frame.
constexpr std::size_t kUnsentInputLimit = 64 * 1024;
constexpr std::string_view kInputLabel = "foreground input";

bool controls(const App& app) {
  return app.foreground && app.foreground->role == protocol::ForegroundRole::Controller;
}

std::string utf8(char32_t c) {
  std::string out;
  common::append_utf8(out, c);
  return out;
}

std::optional<std::string> encode_character(char32_t c, KeyModifiers modifiers) {
  if (modifiers.contains(KeyModifiers::Ctrl)) {
    // Masking with 0x1f maps both cases of a letter to its control byte: 'c' (0x63) and 'C' (0x43)
    // both give 3. Ctrl with any other character sends nothing.
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
      return std::string(1, char(c & 0x1f));
    }
    return std::nullopt;
  }
  // Surrogates and values above 0x10ffff have no valid UTF-8 form.
  if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return std::nullopt;
  return utf8(c);
}

// Untracked: dropped offline; a refusal logs "failed to send {label}: {refusal}".
void queue_foreground_request(App& app, protocol::RequestPayload request, std::string_view label) {
  if (!app.link.connection) return;
  auto queued = queue_request(app, std::move(request));
  if (const auto* refusal = std::get_if<std::string>(&queued)) {
    common::log_event(common::LogLevel::Warn, "app",
                      "failed to send " + std::string(label) + ": " + *refusal);
  }
}

}  // namespace

std::optional<std::string> encode_key_for_pty(const term::KeyEvent& key, bool application_cursor) {
  // Only the arrows, Home and End depend on the job's cursor mode: Up is ESC O A in application
  // mode and ESC [ A otherwise. Modifiers are looked at for Key::Char alone.
  const char* cursor_prefix = application_cursor ? "\x1bO" : "\x1b[";
  switch (key.code.key) {
    case Key::Backspace:
      return "\x7f";
    case Key::Enter:
      return "\r";
    case Key::Tab:
      return "\t";
    case Key::BackTab:
      return "\x1b[Z";
    case Key::Delete:
      return "\x1b[3~";
    case Key::Esc:
      return "\x1b";
    case Key::Up:
      return std::string(cursor_prefix) + "A";
    case Key::Down:
      return std::string(cursor_prefix) + "B";
    case Key::Right:
      return std::string(cursor_prefix) + "C";
    case Key::Left:
      return std::string(cursor_prefix) + "D";
    case Key::Home:
      return std::string(cursor_prefix) + "H";
    case Key::End:
      return std::string(cursor_prefix) + "F";
    case Key::Char:
      return encode_character(key.code.ch, key.modifiers);
    default:
      return std::nullopt;
  }
}

// Bytes from anyone but the controller are dropped. Below the limit they just wait; with 65535
// bytes waiting, one more sends the whole batch.
void send_foreground_input(App& app, std::string bytes) {
  if (!controls(app)) return;
  std::string& unsent = app.foreground->unsent_input;
  unsent += bytes;
  if (unsent.size() >= kUnsentInputLimit) flush_foreground_input(app);
}

void flush_foreground_input(App& app) {
  if (!app.foreground || app.foreground->unsent_input.empty()) return;
  // The buffer is emptied before queueing, so bytes that meet a missing connection or a refusal
  // are lost rather than sent later, out of their time.
  const std::string bytes = std::exchange(app.foreground->unsent_input, {});
  // Queued directly, since send_foreground_request would call back into this function.
  queue_foreground_request(app, protocol::request::FgInput{{bytes.begin(), bytes.end()}},
                           kInputLabel);
}

void paste_to_foreground(App& app, std::string_view text) {
  if (!controls(app)) return;
  std::string bytes;
  if (app.foreground->screen.bracketed_paste()) {
    bytes.append(kBracketStart).append(text).append(kBracketEnd);
  } else {
    bytes.assign(text);
  }
  // A paste skips unsent_input and goes out as its own request; the flush inside
  // send_foreground_request puts keys typed earlier ahead of it.
  send_foreground_request(app, protocol::request::FgInput{{bytes.begin(), bytes.end()}},
                          kInputLabel);
}

void detach_foreground(App& app) {
  if (!app.foreground) return;
  // This only asks for the detach. The attachment stays in place until apply_foreground_exited
  // removes it.
  send_foreground_request(app, protocol::request::FgDetach{}, "foreground detach");
}

void toggle_foreground_control(App& app) {
  if (!app.foreground) return;
  ForegroundAttachment& attachment = *app.foreground;
  // One role change at a time for each attachment: a second toggle before the reply would be
  // decided from a role that is about to change.
  if (pending_role_change(app, attachment.job_id, attachment.attachment_id)) return;
  const bool observer = attachment.role == protocol::ForegroundRole::Observer;
  // Only a claim needs control to be free; a controller can release it whatever the flag says.
  if (observer && !attachment.control_available) {
    attachment.status_text = "control is currently busy";
    return;
  }
  const std::string label = observer ? "claim control" : "release control";
  if (!app.link.connection) {
    attachment.status_text = label + " failed: kovd is offline";
    return;
  }
  // Keys typed while in control must be queued ahead of the release. The flush is made here
  // because this path calls queue_request itself, to get the request id that
  // send_foreground_request does not return.
  flush_foreground_input(app);
  protocol::RequestPayload request = protocol::request::FgReleaseControl{};
  if (observer) request = protocol::request::FgClaimControl{};
  auto queued = queue_request(app, std::move(request));
  if (const auto* refusal = std::get_if<std::string>(&queued)) {
    common::log_event(common::LogLevel::Warn, "app", "failed to send " + label + ": " + *refusal);
    attachment.status_text = label + " failed: " + *refusal;
    return;
  }
  attachment.status_text.reset();
  // The role is not switched yet; the entry holds what was asked until the reply comes. Its job
  // and attachment ids let a failure be shown only on the attachment that made the request.
  app.link.pending_role_requests[std::get<std::uint32_t>(queued)] = PendingRoleRequest{
      attachment.job_id, attachment.attachment_id,
      observer ? protocol::ForegroundRole::Controller : protocol::ForegroundRole::Observer};
}

std::optional<protocol::ForegroundRole> pending_role_change(const App& app, std::string_view job_id,
                                                            std::uint64_t attachment_id) {
  // The map is keyed by request id, so finding an attachment's request takes a scan.
  for (const auto& [id, request] : app.link.pending_role_requests) {
    if (request.job_id == job_id && request.attachment_id == attachment_id) {
      return request.requested_role;
    }
  }
  return std::nullopt;
}

void send_foreground_request(App& app, protocol::RequestPayload request, std::string_view label) {
  flush_foreground_input(app);
  queue_foreground_request(app, std::move(request), label);
}

}  // namespace kov::tui
