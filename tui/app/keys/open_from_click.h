#pragma once
// What a click on a Command Log card or a sidebar row opens: the job's terminal (":fg") or its
// live output (":tail"), returned as the follow-up Submit (like typed text, but without touching
// the input line); otherwise a preview tab (the card's text, or the cron's id, status and label).

#include <cstddef>
#include <optional>

#include "tui/app/app_event.h"

namespace kov::tui {

struct App;

// A card linked to a job that is running in a terminal: ":fg"; to any other job that has started:
// ":tail"; anything else (no job, an unknown or pending one): the preview tab "card:{index}".
std::optional<AppEvent> open_record(App& app, size_t record);

// Row i of the sidebar (newest first). JOB mode: ":fg" for a job running in a terminal, ":tail"
// for any other; CRON mode: the preview tab "cron:{id}". A row past the end does nothing.
std::optional<AppEvent> open_sidebar_row(App& app, size_t row);

}  // namespace kov::tui
