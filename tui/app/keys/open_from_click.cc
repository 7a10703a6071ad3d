/*
 * Opening a card or a sidebar row ends in one of two ways: a Submit event with a ":fg" or ":tail"
 * command for the caller to pass on, or a preview tab opened here with no event returned. A job
 * gets ":fg" only while it is running and its open hint is Fg. Both entry points check their index
 * against the current list first.
 */
#include "tui/app/keys/open_from_click.h"

#include <fmt/format.h>

#include <string>

#include "tui/app/app_state.h"
#include "tui/app/cards/reply_texts.h"
#include "tui/app/screen/clipboard.h"
#include "tui/app/tabs/display_tabs.h"

namespace kov::tui {

namespace {

bool runs_in_terminal(const JobRow& job) {
  return std::holds_alternative<protocol::job_status::Running>(job.status) &&
         job.open_hint == protocol::OpenHint::Fg;
}

}  // namespace

std::optional<AppEvent> open_record(App& app, size_t record) {
  if (record >= app.main_view.records.size()) return std::nullopt;
  const JobRow* job = nullptr;
  // The links lead from job to record, so they are searched for the record. A linked job missing
  // from app.jobs leaves job null and the card gets its preview.
  for (const auto& [job_id, index] : app.cards.links.jobs) {
    if (index == record) {
      job = app.jobs.find(job_id);
      break;
    }
  }
  if (job && runs_in_terminal(*job)) return app_event::Submit{":fg " + job->id};
  if (job && !std::holds_alternative<protocol::job_status::Pending>(job->status)) {
    return app_event::Submit{":tail " + job->id};
  }
  const CommandRecord& r = app.main_view.records[record];
  open_display_tab_for(
      app,
      display_target::Preview{fmt::format("card:{}", record),
                              r.label ? "record " + *r.label : std::string("record")},
      record_clipboard_text(r));
  return std::nullopt;
}

std::optional<AppEvent> open_sidebar_row(App& app, size_t row) {
  if (app.mode == protocol::EvalMode::Job) {
    if (row >= app.jobs.size()) return std::nullopt;
    // Row 0 is the last list element: with 5 jobs, row 0 is index 4.
    const JobRow& job = app.jobs[app.jobs.size() - 1 - row];
    return app_event::Submit{(runs_in_terminal(job) ? ":fg " : ":tail ") + job.id};
  }
  if (row >= app.crons.size()) return std::nullopt;
  const CronRow& cron = app.crons[app.crons.size() - 1 - row];
  open_display_tab_for(
      app, display_target::Preview{"cron:" + cron.id, "cron " + cron.id},
      fmt::format("id: {}\nstatus: {}\n{}", cron.id, cron_status_text(cron.status), cron.label));
  return std::nullopt;
}

}  // namespace kov::tui
