/*
 * Puts requests on the daemon connection and finishes the cards of the commands behind them. A
 * queued request leaves its PendingRequest in app.link.pending_requests under the id the queue
 * gave it, where the reply is matched later. complete_command_record then writes the outcome into
 * the card.
 */
#include "tui/app/cards/tracked_request.h"

#include "common/logging.h"
#include "tui/app/cards/compact_text.h"

namespace kov::tui {

std::variant<std::uint32_t, std::string> queue_request(App& app, protocol::RequestPayload request) {
  client::EnqueueResult result = client::enqueue_request(*app.link.connection, std::move(request));
  if (auto* id = std::get_if<std::uint32_t>(&result)) return *id;
  return client::enqueue_error_text(std::get<client::EnqueueError>(result));
}

bool send_tracked_request(App& app, protocol::RequestPayload request, std::string_view label,
                          PendingRequest pending) {
  if (!app.link.connection) return false;
  auto queued = queue_request(app, std::move(request));
  if (auto* id = std::get_if<std::uint32_t>(&queued)) {
    // A refused request is not remembered, because no reply would come to take its entry out
    // again.
    app.link.pending_requests.insert_or_assign(*id, std::move(pending));
    return true;
  }
  common::log_event(common::LogLevel::Warn, "app",
                    "failed to send " + std::string(label) + ": " + std::get<std::string>(queued));
  return false;
}

size_t complete_command_record(App& app, const PendingRequest& pending, std::string_view text,
                               RecordStatus status, std::optional<std::string> label) {
  size_t index;
  if (pending.record) {
    index = *pending.record;
  } else {
    CommandRecord record;
    record.input = pending.input;
    record.mode = pending.mode;
    record.status = RecordStatus::Pending;
    index = append_record(app.main_view, std::move(record));
  }
  // When the index leads to no record the writes are skipped, but the index is still returned.
  if (CommandRecord* record = record_at(app.main_view, index)) {
    if (label) record->label = std::move(label);
    record->body = join_warnings(pending.warnings, text);
    record->status = status;
  }
  return index;
}

}  // namespace kov::tui
