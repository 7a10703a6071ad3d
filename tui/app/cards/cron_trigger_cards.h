#pragma once
// Cards of jobs that crons started: made when a cron triggers, rebuilt whenever the job, the
// cron or the cron list changes.

#include <string_view>

#include "tui/app/app_state.h"

namespace kov::tui {

// Rebuilds the card of `job_id` when it has one: cron id, cron status, definition, then the job
// card (or "job: awaiting snapshot").
void cron_record_text(App& app, std::string_view job_id);

// cron_record_text for every card of that cron; after a change of that cron's row.
void refresh_cron_trigger_records(App& app, std::string_view cron_id);
// cron_record_text for every card; after the whole cron list was replaced.
void refresh_all_cron_trigger_records(App& app);

// A new Pending card "cron trigger {cron}" in mode Cron, unless this very trigger has one.
void apply_cron_triggered(App& app, std::string_view cron_id, std::string_view job_id);

// The silent ":crons" refresh that shows a triggered cron's new status.
void refresh_crons_after_trigger(App& app);

}  // namespace kov::tui
