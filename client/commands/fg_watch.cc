/*
 * Follows one foreground job from its snapshot to its exit. The watch settles the session,
 * connects, attaches to the session if one is selected, and then asks the daemon to watch the job.
 * The reply supplies the attachment, whose ids filter the later events and whose snapshot is shown
 * first. A loop then reads messages, drops those that are not for this attachment and passes the
 * rest to WatchOutput, which prints either raw bytes with status lines or JSON records.
 */
#include "client/commands/fg_watch.h"

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <string>

#include "client/commands/fg_record.h"
#include "client/commands/stream_write.h"
#include "client/config/session_settings.h"
#include "client/link/connection.h"
#include "client/link/session_attach.h"
#include "client/reach/daemon_reach.h"
#include "common/error.h"
#include "protocol/wire_name.h"

namespace kov::client {
namespace {

constexpr std::string_view kWatchOperation = "watch foreground";

// `--session` over KOV_SESSION (empty: unset), `--session-refresh` over KOV_SESSION_REFRESH.
SessionSettings choose_watch_session(const FgWatchOptions& options, const Environment& env) {
  return choose_session(
      options.session ? options.session : session_variable(env.get("KOV_SESSION")),
      options.session_refresh, env.get("KOV_SESSION_REFRESH"),
      "session refresh requires --session or KOV_SESSION to select a named session");
}

// Dereferences the selector without a test, so call it only when a session has been selected.
std::string attach_context(const SessionSettings& session) {
  return session_attach_context("foreground watch to session", *session.selector, session.refresh,
                                "rerun with --session-refresh");
}

// Sends the request and waits for the reply with the same id. An error reply and a success reply
// of the wrong kind both throw, so a returned attachment means the daemon accepted the watch.
asio::awaitable<protocol::ForegroundAttachmentInfo> request_watch(Connection& connection,
                                                                  const std::string& job_id) {
  protocol::request::FgWatch watch;
  watch.id = job_id;
  // Kept as a named local so that it lives in the coroutine frame for as long as the send is
  // suspended.
  const protocol::RequestPayload request(std::move(watch));
  const std::uint32_t id = co_await send_request(connection, request);
  protocol::ResponsePayload reply = co_await await_response(connection, id);
  if (const auto* error = std::get_if<protocol::ResponseError>(&reply)) {
    throw daemon_error(kWatchOperation, *error);
  }
  auto& ok = std::get<protocol::OkPayload>(reply);
  if (auto* attachment = std::get_if<protocol::ForegroundAttachmentInfo>(&ok)) {
    co_return std::move(*attachment);
  }
  throw unexpected_response(kWatchOperation, reply);
}

std::string_view bool_text(bool value) {
  return value ? "true" : "false";
}

// Reinterprets the bytes without copying or checking them; the view is valid only while the vector
// is alive and unchanged.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Writes what the watch shows, as raw bytes and status lines or as records.
class WatchOutput {
 public:
  // Stores a reference to the attachment, not a copy, so the attachment must outlive this object.
  WatchOutput(const protocol::ForegroundAttachmentInfo& attachment, bool jsonl)
      : attachment_(attachment), jsonl_(jsonl) {}

  void snapshot() {
    if (jsonl_) {
      record(ForegroundWatchRecord::Snapshot{attachment_.role, attachment_.control_available,
                                             attachment_.snapshot_truncated, attachment_.snapshot});
      return;
    }
    // The snapshot is written and flushed before the status line goes to stderr, so when both
    // streams share a terminal the screen contents come first.
    write_stream(stdout, as_text(attachment_.snapshot), "write foreground snapshot");
    flush_stream(stdout, "flush foreground snapshot");
    write_stream(
        stderr,
        fmt::format("watching {} attachment={} role={} control_available={} "
                    "snapshot_truncated={}\n",
                    attachment_.id, attachment_.attachment_id,
                    protocol::wire_name(attachment_.role), bool_text(attachment_.control_available),
                    bool_text(attachment_.snapshot_truncated)),
        "write foreground watch status");
  }

  void output(const std::vector<std::uint8_t>& data) {
    if (jsonl_) {
      // The record holds a span over `data`, which is enough because it is written out before this
      // call returns.
      record(ForegroundWatchRecord::Output{data});
      return;
    }
    write_stream(stdout, as_text(data), "write foreground output");
    flush_stream(stdout, "flush foreground output");
  }

  void control_changed(bool available) {
    if (jsonl_) {
      record(ForegroundWatchRecord::ControlChanged{available});
      return;
    }
    // Status goes to stderr so that stdout carries nothing but the job's own bytes in this mode.
    write_stream(stderr,
                 fmt::format("foreground control for {} attachment={} available={}\n",
                             attachment_.id, attachment_.attachment_id, bool_text(available)),
                 "write foreground control status");
  }

  void exited(std::string_view reason) {
    if (jsonl_) {
      record(ForegroundWatchRecord::Exited{reason});
      return;
    }
    write_stream(stderr,
                 fmt::format("foreground job {} attachment={} exited: {}\n", attachment_.id,
                             attachment_.attachment_id, reason),
                 "write foreground exit status");
  }

 private:
  template <class Body>
  void record(Body body) {
    // The ids come from the attachment, not from the event, so every record of one watch names the
    // same job even when an event arrived with an empty id.
    write_foreground_record(stdout,
                            ForegroundWatchRecord{attachment_.id, attachment_.attachment_id, body});
  }

  const protocol::ForegroundAttachmentInfo& attachment_;
  bool jsonl_;
};

// Handles one foreground event of the watched attachment; true once the job has exited.
bool relay_event(const protocol::EventPayload& event, WatchOutput& output) {
  if (const auto* out = std::get_if<protocol::event::FgOutput>(&event)) {
    output.output(out->data);
  } else if (const auto* change = std::get_if<protocol::event::FgControlChanged>(&event)) {
    output.control_changed(change->control_available);
  } else if (const auto* exit = std::get_if<protocol::event::FgExited>(&event)) {
    output.exited(exit->reason);
    return true;
  }
  return false;
}

// The job and attachment ids of a foreground event; none for every other event.
std::optional<std::pair<std::string_view, std::uint64_t>> foreground_target(
    const protocol::EventPayload& event) {
  if (const auto* out = std::get_if<protocol::event::FgOutput>(&event)) {
    return std::pair<std::string_view, std::uint64_t>(out->id, out->attachment_id);
  }
  if (const auto* change = std::get_if<protocol::event::FgControlChanged>(&event)) {
    return std::pair<std::string_view, std::uint64_t>(change->id, change->attachment_id);
  }
  if (const auto* exit = std::get_if<protocol::event::FgExited>(&event)) {
    return std::pair<std::string_view, std::uint64_t>(exit->id, exit->attachment_id);
  }
  return std::nullopt;
}

}  // namespace

bool is_watched_attachment(const protocol::ForegroundAttachmentInfo& attachment,
                           std::string_view event_id, std::uint64_t event_attachment_id) {
  // For an attachment 7 of job `j1`, the event (`j1`, 7) matches, while (`j1`, 6) and an empty id
  // with 7 do not. An empty id is accepted only when both attachment ids are 0.
  if (event_attachment_id != attachment.attachment_id) return false;
  return event_id == attachment.id || (event_id.empty() && event_attachment_id == 0);
}

asio::awaitable<void> run_fg_watch(const FgWatchOptions& options, const Environment& env) {
  // Settled before connecting, so an error in the session choice surfaces without contacting the
  // daemon.
  const SessionSettings session = choose_watch_session(options, env);
  Connection connection = co_await reach_active_daemon(env);
  if (session.selector) {
    try {
      // The session has to be attached before the watch request, because both use this connection
      // and the job is looked up through it afterwards.
      co_await attach_named_session(connection, *session.selector, session.refresh);
    } catch (common::Error& e) {
      // The exception is caught by reference, so the context is added to the original object and
      // the bare `throw` passes that same object on.
      e.context(attach_context(session));
      throw;
    }
  }
  // Declared outside the try block because the output and the event loop below need it until the
  // watch ends.
  std::optional<protocol::ForegroundAttachmentInfo> attachment;
  try {
    attachment = co_await request_watch(connection, options.job_id);
  } catch (common::Error& e) {
    e.context(fmt::format("watch foreground job `{}`", options.job_id));
    throw;
  }

  WatchOutput output(*attachment, options.jsonl);
  // Printed before the first read in the loop, so live output follows the screen state it builds
  // on.
  output.snapshot();
  for (;;) {
    protocol::Message message = co_await read_message(connection);
    if (std::holds_alternative<protocol::Request>(message)) {
      // A request from the daemon ends the watch with an error, whereas responses and events for
      // other attachments are skipped.
      throw common::Error("daemon sent an unexpected request message");
    }
    const auto* event = std::get_if<protocol::Event>(&message);
    if (!event) continue;  // responses are not for the watch
    const auto target = foreground_target(event->payload);
    // `target` points into `message`, which stays alive until the end of this iteration.
    if (!target || !is_watched_attachment(*attachment, target->first, target->second)) continue;
    // The job's exit is the one normal way out of the loop; a failed read or write leaves by
    // exception.
    if (relay_event(event->payload, output)) co_return;
  }
}

}  // namespace kov::client
