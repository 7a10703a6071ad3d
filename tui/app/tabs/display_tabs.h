#pragma once
// Opening, refreshing, closing and feeding the display tabs, and keeping the daemon's output
// subscriptions in step with the tabs that follow live output. On every new connection the core
// channels are subscribed and the job and cron lists requested.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/live/subscription_channel.h"
#include "tui/app/app_state.h"

namespace kov::tui {

// The stream and follow flag a display command's input asks for: ":out" (stdout), ":err"
// (stderr), ":tail" (stdout, following); none for anything else.
std::optional<std::pair<protocol::OutputStream, bool>> classify_display_command(
    const PendingRequest& pending);

// Opens or refreshes the tab of that job and stream (the data, with a truncation marker when
// cut), makes it active and re-synchronises the subscriptions.
void open_display_tab(App& app, std::string_view job_id, protocol::OutputStream stream,
                      std::string_view data, bool truncated, bool follow);
// Opens or refreshes the tab of `target` and makes it active; no synchronisation.
void open_display_tab_for(App& app, DisplayTarget target, std::string_view content);
// An index past the end does nothing; the tab that moves into the closed one's place (or the new
// last one) becomes active. The memory of a large content goes back to the system.
void close_display_tab(App& app, size_t index);
// Removes every tab (their memory goes back to the system), re-synchronises and closes the
// Targets dialog.
void clear_display_tabs(App& app);

// Appends to every tab that follows `job_id` on `stream` (in proportion to `bytes`, whatever the
// tab holds).
void append_output_chunk(std::vector<DisplayTab>& tabs, std::string_view job_id,
                         protocol::OutputStream stream, std::string_view bytes);

// Subscribes the wanted targets that are neither subscribed nor requested, unsubscribes the
// subscribed ones no tab follows any more.
void sync_output_subscriptions(App& app);

// "J" and up to 4294967295 in decimal (leading zeros allowed) gives that job's output channel;
// anything else logs "invalid output subscription target: invalid job id {}" and gives none.
std::optional<client::SubscriptionChannel> parse_output_target(std::string_view target);

// The elements of `from` that are neither in `minus` nor in `pending`, in ascending order.
std::vector<std::string> output_target_difference(const std::set<std::string>& from,
                                                  const std::set<std::string>& minus,
                                                  const std::set<std::string>& pending);

void apply_subscribed_outputs(App& app, const std::set<OutputTarget>& targets);

// Subscribes "jobs", "crons" and "system" (silently tracked as "core subscriptions").
void subscribe_core_channels(App& app);
// The silent ":jobs" request and, when it was queued, ":crons".
void refresh_job_and_cron_lists(App& app);

// Every tab following `job_id` stops following; true when any did.
bool stop_following(App& app, std::string_view job_id);

}  // namespace kov::tui
