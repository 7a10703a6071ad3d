/*
 * Keeps a card for a job that a cron started, found through app.cards.cron_triggers, which maps
 * the job id to the cron id and a record index. apply_cron_triggered adds the card without a body,
 * and cron_record_text fills it from the current cron and job rows, so it has to run afterwards.
 * The refresh functions repeat that step for one cron or for the whole map.
 */
#include "tui/app/cards/cron_trigger_cards.h"

#include <string>
#include <vector>

#include "tui/app/cards/reply_texts.h"
#include "tui/app/cards/tracked_request.h"
#include "tui/app/lists/job_lists.h"

namespace kov::tui {

void cron_record_text(App& app, std::string_view job_id) {
  auto link = app.cards.cron_triggers.find(std::string(job_id));
  if (link == app.cards.cron_triggers.end()) return;
  const std::string& cron_id = link->second.cron_id;
  // Without a cron row, as after the cron's removal, the id serves as the definition and the
  // status reads "scheduled".
  std::string definition = cron_id;
  protocol::CronStatus cron_status = protocol::CronStatus::Scheduled;
  if (const CronRow* cron = find_cron_row(app, cron_id)) {
    definition = cron->label;
    cron_status = cron->status;
  }
  std::string body = "cron: " + cron_id +
                     "\ncron status: " + std::string(cron_status_text(cron_status)) +
                     "\ndefinition: " + definition + "\n\n";
  RecordStatus status = RecordStatus::Pending;
  if (const JobRow* job = find_job_row(app, job_id)) {
    body += job_record_text(*job);
    status = job_record_status(job->status);
  } else {
    body += "job: awaiting snapshot";
  }
  if (CommandRecord* record = record_at(app.main_view, link->second.record)) {
    record->body = std::move(body);
    record->status = status;
  }
}

void refresh_cron_trigger_records(App& app, std::string_view cron_id) {
  // The ids are copied out first, so the cards are rebuilt outside the iteration over the map.
  std::vector<std::string> job_ids;
  for (const auto& [job_id, link] : app.cards.cron_triggers) {
    if (link.cron_id == cron_id) job_ids.push_back(job_id);
  }
  for (const std::string& job_id : job_ids) cron_record_text(app, job_id);
}

void refresh_all_cron_trigger_records(App& app) {
  std::vector<std::string> job_ids;
  for (const auto& [job_id, link] : app.cards.cron_triggers) job_ids.push_back(job_id);
  for (const std::string& job_id : job_ids) cron_record_text(app, job_id);
}

void apply_cron_triggered(App& app, std::string_view cron_id, std::string_view job_id) {
  auto existing = app.cards.cron_triggers.find(std::string(job_id));
  if (existing != app.cards.cron_triggers.end() && existing->second.cron_id == cron_id) {
    const CommandRecord* record = record_at(app.main_view, existing->second.record);
    // The link alone is not enough: its index must still lead to a record in mode Cron, otherwise
    // a new card is appended and the link replaced.
    if (record && record->mode == protocol::EvalMode::Cron) return;
  }
  CommandRecord record;
  record.input = "cron trigger " + std::string(cron_id);
  record.mode = protocol::EvalMode::Cron;
  record.status = RecordStatus::Pending;
  record.label = std::string(cron_id);
  size_t index = append_record(app.main_view, std::move(record));
  app.cards.cron_triggers.insert_or_assign(std::string(job_id),
                                           CronTriggerLink{std::string(cron_id), index});
}

void refresh_crons_after_trigger(App& app) {
  send_tracked_request(app, protocol::request::Eval{":crons", protocol::EvalMode::Cron}, ":crons",
                       background_request(pending_kind::Silent{":crons"}));
}

}  // namespace kov::tui
