#pragma once
// What daemon replies and events do to the App: records of visible commands, the job and cron
// lists, display tabs, subscriptions, cron-trigger cards and scripts.

#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/message.h"
#include "tui/app/app_state.h"

namespace kov::tui {

// The reply to request `id`: a claim or release of control goes to the attached job; a tracked
// request's pending entry is taken out of App::link.pending_requests (the idle flag follows), then
// the reply is handled with it.
void route_daemon_response(App& app, std::uint32_t id, protocol::ResponsePayload payload);

// A reply whose pending entry (if any) was already taken out of App::link.pending_requests.
void handle_daemon_response(App& app, std::optional<PendingRequest> pending,
                            protocol::ResponsePayload payload);

void handle_daemon_event(App& app, protocol::EventPayload payload);

// The subscription side of an Ack: the acknowledged output target joins or leaves
// App::link.subscribed_outputs, then the subscriptions are re-synchronised.
void handle_ack(App& app, const PendingRequest& pending);

// The record of `job_id` when one in mode Job is labelled with it, else a new Pending one made
// from `input` and linked to the job.
size_t record_for_job(App& app, std::string_view job_id, std::string input);
// Job card and status from `row`, when `index` names a record.
void apply_job_to_record(MainView& view, size_t index, const JobRow& row);

void apply_job_state_changed(App& app, std::string_view job_id, protocol::JobStatus status,
                             std::optional<std::string> end_scope);
void apply_script_item_created(App& app, std::string_view script_id,
                               const protocol::ScriptItemInfo& item);
void apply_script_finished(App& app, std::string_view script_id,
                           protocol::ScriptFinishStatus status, std::int32_t exit_code,
                           std::optional<std::uint64_t> failed_item_index);
// Appends the finish line to the script's linked record; false when the script has no link.
bool append_script_finish(App& app, std::string_view script_id, protocol::ScriptFinishStatus status,
                          std::int32_t exit_code, std::optional<std::uint64_t> failed_item_index);

}  // namespace kov::tui
