/*
 * Builds the picker's entries from the current lists each time they are needed, and turns a chosen
 * entry or sidebar row into a ":kill" Submit. Since the state holds just an index, each use checks
 * it against the fresh list. The picker runs in list order, whereas the sidebar counts from the
 * end, so kill_selected has to mirror its index.
 */
#include "tui/app/lists/kill_picker.h"

#include <algorithm>

#include "tui/app/app_state.h"

namespace kov::tui {
namespace {

bool running(const JobRow& job) {
  return std::holds_alternative<protocol::job_status::Running>(job.status);
}

// Like every submit, a kill clears the input line: the text, its cursor, history browsing.
AppEvent submit_kill(InputLine& input, std::string_view id) {
  input.text.clear();
  input.cursor = 0;
  input.history_index.reset();
  return app_event::Submit{":kill " + std::string(id)};
}

}  // namespace

std::vector<PickerEntry> picker_entries(const App& app) {
  std::vector<PickerEntry> entries;
  if (app.mode == protocol::EvalMode::Cron) {
    for (const CronRow& cron : app.crons) {
      entries.push_back({cron.id, cron.label, cron_status_icon(cron.status)});
    }
  } else {
    for (const JobRow& job : app.jobs) {
      if (running(job)) entries.push_back({job.id, job.label, job_status_icon(job.status)});
    }
  }
  return entries;
}

void open_kill_picker(App& app) {
  app.targets.dialog.reset();
  app.targets.error.reset();
  size_t count = picker_entries(app).size();
  // With no entries there is no selection, and confirming then merely closes the picker.
  app.kill_picker = KillPicker{true, count > 0 ? std::optional<size_t>(count - 1) : std::nullopt};
}

void kill_picker_move(App& app, int step) {
  if (!app.kill_picker.open) return;
  size_t count = picker_entries(app).size();
  if (count == 0) {
    app.kill_picker.selected.reset();
    return;
  }
  // Signed arithmetic lets a step of -1 from entry 0 reach -1 and be clamped to 0; size_t would
  // wrap. From no selection among 4 entries, -1 gives 2.
  long long start = app.kill_picker.selected ? static_cast<long long>(*app.kill_picker.selected)
                                             : static_cast<long long>(count) - 1;
  long long moved = std::clamp(start + step, 0LL, static_cast<long long>(count) - 1);
  app.kill_picker.selected = static_cast<size_t>(moved);
}

std::optional<AppEvent> kill_picker_confirm(App& app) {
  // Copied before the reset, so the picker closes on every path, also when the index is stale.
  KillPicker picker = app.kill_picker;
  app.kill_picker = KillPicker{};
  if (!picker.open || !picker.selected) return std::nullopt;
  std::vector<PickerEntry> entries = picker_entries(app);
  if (*picker.selected >= entries.size()) return std::nullopt;
  return submit_kill(app.input_line, entries[*picker.selected].id);
}

std::optional<AppEvent> kill_selected(App& app) {
  if (!app.sidebar.selected) return std::nullopt;
  size_t i = *app.sidebar.selected;
  if (app.mode == protocol::EvalMode::Cron) {
    if (i >= app.crons.size()) return std::nullopt;
    // With 6 crons, sidebar row 1 is index 4.
    return submit_kill(app.input_line, app.crons[app.crons.size() - 1 - i].id);
  }
  if (i >= app.jobs.size()) return std::nullopt;
  const JobRow& job = app.jobs[app.jobs.size() - 1 - i];
  // A job that is not running yields no event and leaves the typed input untouched.
  if (!running(job)) return std::nullopt;
  return submit_kill(app.input_line, job.id);
}

}  // namespace kov::tui
