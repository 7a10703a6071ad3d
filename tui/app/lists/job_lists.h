#pragma once
// Keeping App::jobs and App::crons in step with replies and events, and rebuilding the sidebar
// rows and counts from them. A change of one row costs one row, whatever the lists hold.

#include <string>
#include <string_view>
#include <vector>

#include "protocol/cron_info.h"
#include "protocol/job_info.h"
#include "tui/app/app_state.h"

namespace kov::tui {

// Updates the first row with `id` (an empty label, no start scope or no warnings keep the old
// ones; a status other than Pending clears the pending reason) or appends one. Callers refresh
// the sidebar afterwards.
void upsert_job(App& app, std::string_view id, std::string label, protocol::JobStatus status,
                std::optional<std::string> start_scope, protocol::OpenHint open_hint,
                std::vector<std::string> warnings);
// Updates (a non-empty label replaces the old one; status Scheduled) or appends the cron.
// Callers rebuild the cron-trigger cards of that cron afterwards.
void upsert_cron(App& app, std::string_view id, std::string label);

// The lists as the daemon sends them, in its order; what earlier replies taught is dropped.
// Callers of apply_cron_list rebuild every cron-trigger card afterwards.
void apply_job_list(App& app, const std::vector<protocol::JobInfo>& jobs);
void apply_cron_list(App& app, const std::vector<protocol::CronInfo>& crons);

const JobRow* find_job_row(const App& app, std::string_view id);
const CronRow* find_cron_row(const App& app, std::string_view id);

// Every row with that id goes; the others keep their order.
void remove_job_row(App& app, std::string_view id);
void remove_cron_row(App& app, std::string_view id);

// The sidebar rows of the current mode's list, newest first, and the three counts (also on the
// status bar). Only the rows the sidebar can show are built: from the first of its offset and
// selection to a terminal's height past the last of them. Called after every change of the
// lists and of the mode, and by keep_sidebar_selection_in_view when the rows to show lie past
// those built.
void refresh_sidebar(App& app);

// After every event while the sidebar is drawn: its first visible row moved by the list rule (the
// terminal's size tells its height), so that it follows the selection and a click maps rows as
// they are shown. The rows are built again when the ones to show were not.
void keep_sidebar_selection_in_view(App& app);

}  // namespace kov::tui
