/*
 * Applies the daemon's replies and events to the job and cron lists, the cards, the tabs and the
 * foreground attachment. A reply enters through route_daemon_response, which takes the matching
 * PendingRequest out by id; from there an error finishes a card or is logged, and a success goes
 * through handle_ok. Events enter through handle_daemon_event and have no request. Both paths meet
 * in app.cards.links, which ties job, chain and script ids to record indexes, so that a later
 * event can update the card a reply made.
 */
#include "tui/app/daemon/daemon_replies.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "common/logging.h"
#include "common/overloaded.h"
#include "common/utf8.h"
#include "common/white_space.h"
#include "protocol/base64.h"
#include "tui/app/cards/compact_text.h"
#include "tui/app/cards/cron_trigger_cards.h"
#include "tui/app/cards/reply_texts.h"
#include "tui/app/cards/tracked_request.h"
#include "tui/app/foreground/foreground_attachment.h"
#include "tui/app/lists/job_lists.h"
#include "tui/app/tabs/display_tabs.h"

namespace kov::tui {

namespace {

using common::Overloaded;

using protocol::JobStatus;

// Handles errors that have no card to land in, so the log is where they show. The Command case is
// empty because the caller finishes commands itself, yet std::visit needs every alternative
// covered.
void silent_request_failed(App& app, const PendingRequest& pending, const std::string& code,
                           const std::string& message) {
  std::visit(
      Overloaded{
          [](const pending_kind::Command&) {},
          [&](const pending_kind::Silent& silent) {
            common::log_event(common::LogLevel::Warn, "app", "silent request failed",
                              {{"request", silent.label}, {"code", code}, {"message", message}});
          },
          [&](const pending_kind::OutputSubscribe& sub) {
            common::log_event(common::LogLevel::Warn, "app", "output subscription failed",
                              {{"job_id", sub.target}, {"code", code}, {"message", message}});
            // The tabs stop following the target before the sync. The sync works from what the
            // tabs follow and would otherwise still count the refused target as wanted.
            if (stop_following(app, sub.target)) sync_output_subscriptions(app);
          },
          [&](const pending_kind::OutputUnsubscribe& unsub) {
            common::log_event(common::LogLevel::Warn, "app", "output unsubscription failed",
                              {{"job_id", unsub.target}, {"code", code}, {"message", message}});
          },
      },
      pending.kind);
}

// Upserts the rows one script item stands for; true when any row changed.
bool apply_script_item_rows(App& app, const protocol::ScriptItemInfo& item) {
  return std::visit(
      Overloaded{
          [&](const protocol::script_item::Job& job) {
            // The row is entered as Running; a JobStateChanged event replaces that status later.
            upsert_job(app, job.job_id, compact_text(item.source), protocol::job_status::Running{},
                       job.start_scope, job.open_hint, {});
            return true;
          },
          [&](const protocol::script_item::Chain& chain) {
            bool changed = false;
            for (const protocol::ChainJobInfo& chain_job : chain.chain.jobs) {
              // A position lacking a job id or an open hint gets no row. When that holds for the
              // whole chain the result is false, and the callers see no reason to refresh the
              // sidebar.
              if (!chain_job.job_id || !chain_job.open_hint) continue;
              upsert_job(app, *chain_job.job_id, compact_text(chain_job.pipeline), chain_job.status,
                         chain_job.start_scope, *chain_job.open_hint, {});
              changed = true;
            }
            return changed;
          },
          [&](const protocol::script_item::Cron& cron) {
            upsert_cron(app, cron.cron_id, compact_text(item.source));
            // Cards of this cron quote its label as their definition, so they are rebuilt after
            // the row has taken the new one.
            refresh_cron_trigger_records(app, cron.cron_id);
            return true;
          },
          [](const protocol::script_item::Message&) { return false; },
      },
      item.result);
}

// Ties a job to the card of the command that created it: the request's own record when it has one,
// else the card that record_for_job finds or appends. The body is then written from the job's row,
// so the caller must upsert that row first.
void link_job_record(App& app, const PendingRequest& pending, const std::string& job_id) {
  size_t index;
  if (pending.record) {
    index = *pending.record;
    // record_for_job accepts a linked record only when its label equals the job id, so label and
    // link are set together.
    if (CommandRecord* record = record_at(app.main_view, index)) record->label = job_id;
    app.cards.links.jobs.insert_or_assign(job_id, index);
  } else {
    index = record_for_job(app, job_id, pending.input);
  }
  if (const JobRow* row = find_job_row(app, job_id)) {
    apply_job_to_record(app.main_view, index, *row);
  }
}

// The position the detail of a chain card names: the first running job, else one after the last
// done job, else 0; capped at the last position.
std::uint64_t chain_progress_position(const protocol::ChainInfo& chain) {
  std::uint64_t position = 0;
  bool found = false;
  for (size_t i = 0; i < chain.jobs.size(); ++i) {
    if (std::holds_alternative<protocol::job_status::Running>(chain.jobs[i].status)) {
      position = i;
      found = true;
      break;
    }
  }
  if (!found) {
    // The test runs before the decrement, which lets the unsigned counter reach index 0 and stop
    // there, and skips the loop for an empty list.
    for (size_t i = chain.jobs.size(); i-- > 0;) {
      if (std::holds_alternative<protocol::job_status::Done>(chain.jobs[i].status)) {
        position = i + 1;
        break;
      }
    }
  }
  // With jobs done, done and pending the last done index is 1 and the position 2. With all three
  // done it would be 3 and is capped to 2, which chain_label shows as "3/3". A total of zero skips
  // the cap, because 0 - 1 would wrap to a huge number.
  if (chain.total_jobs > 0) position = std::min(position, chain.total_jobs - 1);
  return position;
}

// Job and cron rows are updated even when no visible command waits for the reply. Cards are
// written through the `record` lambda, which does nothing and returns nullopt unless the request
// is a command.
void handle_ok(App& app, const std::optional<PendingRequest>& pending,
               protocol::OkPayload payload) {
  const bool visible = pending && is_command(*pending);
  auto record = [&](std::string_view text, RecordStatus status,
                    std::optional<std::string> label = std::nullopt) -> std::optional<size_t> {
    if (!visible) return std::nullopt;
    return complete_command_record(app, *pending, text, status, std::move(label));
  };
  std::visit(
      Overloaded{
          [&](protocol::ok::Ack&) {
            // handle_ack returns early for anything but a subscription change, so an ordinary
            // command passes through it and gets its text from ack_text.
            if (pending) handle_ack(app, *pending);
            if (visible) record(ack_text(pending->input), RecordStatus::Success);
          },
          [&](protocol::ok::ScriptCreated& created) {
            bool changed = false;
            for (const protocol::ScriptItemInfo& item : created.items) {
              // The call stands left of || so that it runs for every item. The other way round,
              // the first change would short-circuit the later calls and their rows would be
              // missing.
              changed = apply_script_item_rows(app, item) || changed;
            }
            if (changed) refresh_sidebar(app);
            if (!visible) return;
            // A fully submitted script stays Streaming until append_script_finish sets its final
            // status.
            RecordStatus status =
                created.submit_error ? RecordStatus::Error : RecordStatus::Streaming;
            // Dereferencing is fine here: `record` returns nullopt only for a request that is not
            // visible, and that case has returned above.
            size_t index =
                *record(script_created_text(created.source, created.items, created.submit_error),
                        status, created.script_id);
            app.cards.links.scripts.insert_or_assign(created.script_id, index);
            // The ScriptFinished event can arrive before this reply, and apply_script_finished
            // then stores it. It is taken up after the link is set, because append_script_finish
            // finds the card through that link.
            if (auto finish = app.cards.early_script_finishes.take(created.script_id)) {
              append_script_finish(app, created.script_id, finish->status, finish->exit_code,
                                   finish->failed_item_index);
            }
          },
          [&](protocol::ok::JobCreated& created) {
            // For input ":run ls" the row is labelled "ls"; without a request the job id is the
            // label.
            std::string label = pending ? strip_command_prefix(pending->input) : created.job_id;
            upsert_job(app, created.job_id, std::move(label), protocol::job_status::Running{},
                       created.start_scope, created.open_hint, created.warnings);
            refresh_sidebar(app);
            // link_job_record writes the card from the job's row, so it has to come after
            // upsert_job.
            if (visible) link_job_record(app, *pending, created.job_id);
          },
          [&](protocol::ok::ChainCreated& created) {
            if (!visible) return;
            // These warnings belong to the reply; complete_command_record puts the request's own
            // warnings in front of them.
            std::string text = join_warnings(
                created.warnings,
                fmt::format("{}: {}", created.chain_id, fmt::join(created.job_ids, ", ")));
            size_t index = *record(text, chain_record_status(created.chain), created.chain_id);
            app.cards.links.chains.insert_or_assign(created.chain_id, index);
            // A chain of a single job gets no progress detail; the chain events below use the same
            // limit of two.
            if (created.chain.total_jobs >= 2) {
              apply_main_view_update(app.main_view, main_view_update::SetRecordDetail{
                                                        index, "chain:" + created.chain_id});
            }
          },
          [&](protocol::ok::CronAdded& added) {
            std::string label = pending ? strip_command_prefix(pending->input) : added.cron_id;
            upsert_cron(app, added.cron_id, std::move(label));
            refresh_cron_trigger_records(app, added.cron_id);
            refresh_sidebar(app);
            record(added.cron_id, RecordStatus::Success, added.cron_id);
          },
          [&](protocol::ok::ScopeCreated& created) {
            record(created.summary, RecordStatus::Success, created.hash);
          },
          [&](std::vector<protocol::JobInfo>& jobs) {
            apply_job_list(app, jobs);
            refresh_sidebar(app);
            record(job_list_text(jobs), RecordStatus::Success);
          },
          [&](std::vector<protocol::CronInfo>& crons) {
            apply_cron_list(app, crons);
            // The cards quote label and status from the cron rows, so they are rebuilt after the
            // new list is in place.
            refresh_all_cron_trigger_records(app);
            refresh_sidebar(app);
            record("loaded " + std::to_string(crons.size()) + " cron(s) into sidebar",
                   RecordStatus::Success);
          },
          [&](protocol::ok::Output& output) {
            if (!visible) return;
            auto display = classify_display_command(*pending);
            // A command that classify_display_command does not recognise opens stdout without
            // following.
            protocol::OutputStream stream =
                display ? display->first : protocol::OutputStream::Stdout;
            bool follow = display ? display->second : false;
            open_display_tab(app, output.id, stream, output.data, output.truncated, follow);
            std::vector<std::string_view> words =
                common::split_white_space(common::trim_white_space(pending->input));
            // The wording depends on the typed word: ":tail J1" gives "following stdout for J1"
            // and ":err J1" gives "opened stderr for J1", with the id taken from the reply. Empty
            // input would read "opened stdout".
            std::string_view first = words.empty() ? std::string_view() : words.front();
            std::string text = first == ":tail" ? "following " : "opened ";
            text += first == ":err" ? "stderr" : "stdout";
            text += " for " + output.id;
            record(text, RecordStatus::Success);
          },
          [&](protocol::ok::EvalText& text) { record(text.text, RecordStatus::Success); },
          [&](protocol::ForegroundAttachmentInfo& info) {
            // The card stays Streaming while the job is attached. `index` is empty when no visible
            // command asked, and the attachment is made all the same.
            std::optional<size_t> index = record(info.id, RecordStatus::Streaming, info.id);
            attach_foreground(app, info, index);
            send_foreground_resize(app, foreground_screen_columns(app.terminal_width),
                                   foreground_screen_rows(app.terminal_height));
          },
          [&](protocol::ok::FgRoleChanged& changed) {
            apply_role_changed(app, changed.id, changed.attachment_id, changed.role,
                               changed.control_available);
          },
          [&](protocol::ok::Pong& pong) {
            common::log_event(common::LogLevel::Debug, "app", "pong received",
                              {{"version", pong.version}});
          },
          [&](auto&) {
            // Overload resolution prefers the typed lambdas above, so this one receives just the
            // alternatives they don't name. It prints the whole captured payload.
            if (visible) record(protocol::debug_response_payload(payload), RecordStatus::Success);
          },
      },
      payload);
}

}  // namespace

// Matches a reply to its request. The role handler looks at the payload first, because the last
// call moves it away. The entry leaves the map before update_idle, so the idle flag no longer
// counts it. An unknown id is no error: the payload is still handled, with an empty `pending`.
void route_daemon_response(App& app, std::uint32_t id, protocol::ResponsePayload payload) {
  handle_role_response(app, id, payload);
  std::optional<PendingRequest> pending;
  auto entry = app.link.pending_requests.find(id);
  if (entry != app.link.pending_requests.end()) {
    pending = std::move(entry->second);
    app.link.pending_requests.erase(entry);
  }
  update_idle(app);
  handle_daemon_response(app, std::move(pending), std::move(payload));
}

void handle_daemon_response(App& app, std::optional<PendingRequest> pending,
                            protocol::ResponsePayload payload) {
  if (auto* error = std::get_if<protocol::ResponseError>(&payload)) {
    // An error without a request has no card to finish and no label to log, so it is dropped.
    if (!pending) return;
    if (is_command(*pending)) {
      complete_command_record(app, *pending, "Error [" + error->code + "]: " + error->message,
                              RecordStatus::Error, std::nullopt);
    } else {
      silent_request_failed(app, *pending, error->code, error->message);
    }
    return;
  }
  handle_ok(app, pending, std::move(std::get<protocol::OkPayload>(payload)));
}

// Takes note that the daemon accepted a subscription change. The target is added to or removed
// from a copy of the subscribed set, and the copy is then applied as a whole. The sync afterwards
// covers what the tabs came to want while the request was under way. Other kinds of request leave
// the set as it is.
void handle_ack(App& app, const PendingRequest& pending) {
  std::set<OutputTarget> targets(app.link.subscribed_outputs.begin(),
                                 app.link.subscribed_outputs.end());
  if (const auto* sub = std::get_if<pending_kind::OutputSubscribe>(&pending.kind)) {
    targets.insert(sub->target);
  } else if (const auto* unsub = std::get_if<pending_kind::OutputUnsubscribe>(&pending.kind)) {
    targets.erase(unsub->target);
  } else {
    return;
  }
  apply_subscribed_outputs(app, targets);
  sync_output_subscriptions(app);
}

// Returns the index of the job's card and appends a Pending one when there is none. A stored link
// counts only if its record is in mode Job and labelled with this id; otherwise the link is stale
// and is dropped. `input` is used just for a new card.
size_t record_for_job(App& app, std::string_view job_id, std::string input) {
  std::string id(job_id);
  auto link = app.cards.links.jobs.find(id);
  if (link != app.cards.links.jobs.end()) {
    const CommandRecord* record = record_at(app.main_view, link->second);
    if (record && record->mode == protocol::EvalMode::Job && record->label == id) {
      return link->second;
    }
    app.cards.links.jobs.erase(link);
  }
  CommandRecord record;
  record.input = std::move(input);
  record.mode = protocol::EvalMode::Job;
  record.status = RecordStatus::Pending;
  record.label = id;
  size_t index = append_record(app.main_view, std::move(record));
  app.cards.links.jobs.insert_or_assign(id, index);
  return index;
}

// Replaces the body instead of adding to it, so repeated calls with the same row leave the same
// card. An index that leads to no record is ignored.
void apply_job_to_record(MainView& view, size_t index, const JobRow& row) {
  if (CommandRecord* record = record_at(view, index)) {
    record->body = job_record_text(row);
    record->status = job_record_status(row.status);
  }
}

// Updates the job's row first and then copies it into the linked card, so both show the same
// state. Refreshing the sidebar is left to the caller.
void apply_job_state_changed(App& app, std::string_view job_id, protocol::JobStatus status,
                             std::optional<std::string> end_scope) {
  if (std::optional<size_t> at = app.jobs.position(job_id)) {
    // Read before the lambda moves `status` into the row, since the lambda still needs the answer
    // afterwards.
    bool pending = std::holds_alternative<protocol::job_status::Pending>(status);
    app.jobs.update(*at, [&](JobRow& row) {
      row.status = std::move(status);
      // An event without an end scope keeps the one already known. The pending reason is cleared
      // as soon as the status is something other than Pending.
      if (end_scope) row.end_scope = std::move(end_scope);
      if (!pending) row.pending_reason.reset();
    });
    auto link = app.cards.links.jobs.find(std::string(job_id));
    if (link != app.cards.links.jobs.end()) {
      apply_job_to_record(app.main_view, link->second, app.jobs[*at]);
    }
  } else {
    // The event can concern a job that has no row yet. Its id then serves as the label too, and
    // Stream is taken as the open hint.
    JobRow added;
    added.id = std::string(job_id);
    added.label = std::string(job_id);
    added.end_scope = std::move(end_scope);
    added.open_hint = protocol::OpenHint::Stream;
    added.status = std::move(status);
    app.jobs.push_back(std::move(added));
  }
  // Runs for a new row as well, because a cron's card may have been waiting with "job: awaiting
  // snapshot".
  cron_record_text(app, job_id);
}

// Adds one line to the script's card in the form script_created_text uses, so index 1 gives "2.
// {source} -> {result}". The rows are updated even when no card is linked to the script.
void apply_script_item_created(App& app, std::string_view script_id,
                               const protocol::ScriptItemInfo& item) {
  if (apply_script_item_rows(app, item)) refresh_sidebar(app);
  auto link = app.cards.links.scripts.find(std::string(script_id));
  if (link == app.cards.links.scripts.end()) return;
  if (CommandRecord* record = record_at(app.main_view, link->second)) {
    record->body += "\n" + std::to_string(item.index + 1) + ". " + compact_text(item.source) +
                    " -> " + script_item_result_text(item.result);
  }
}

// The result tells whether the script has a link, not whether a card was written: a link whose
// record is gone still returns true, and the caller then stores nothing. A failure with exit code
// 1 at index 2 adds "script finished: Failed, exit=1 (failed at item 3)".
bool append_script_finish(App& app, std::string_view script_id, protocol::ScriptFinishStatus status,
                          std::int32_t exit_code, std::optional<std::uint64_t> failed_item_index) {
  auto link = app.cards.links.scripts.find(std::string(script_id));
  if (link == app.cards.links.scripts.end()) return false;
  if (CommandRecord* record = record_at(app.main_view, link->second)) {
    bool done = status == protocol::ScriptFinishStatus::Done;
    record->body += "\nscript finished: ";
    record->body += done ? "Done" : "Failed";
    record->body += ", exit=" + std::to_string(exit_code);
    if (failed_item_index) {
      record->body += " (failed at item " + std::to_string(*failed_item_index + 1) + ")";
    }
    record->status = done ? RecordStatus::Success : RecordStatus::Error;
  }
  return true;
}

void apply_script_finished(App& app, std::string_view script_id,
                           protocol::ScriptFinishStatus status, std::int32_t exit_code,
                           std::optional<std::uint64_t> failed_item_index) {
  if (append_script_finish(app, script_id, status, exit_code, failed_item_index)) return;
  // An unlinked finish is kept only while some command still waits for its reply, as that reply
  // may be the ScriptCreated that takes it. With no command waiting there is no card it could
  // belong to.
  bool command_pending =
      std::any_of(app.link.pending_requests.begin(), app.link.pending_requests.end(),
                  [](const auto& entry) { return is_command(entry.second); });
  if (!command_pending) return;
  app.cards.early_script_finishes.remember(script_id,
                                           EarlyScriptFinish{status, exit_code, failed_item_index});
}

// Applies one event. There is no request to consult, so the ids decide what is touched: an event
// about a chain or script without a link leaves the cards alone. The payload is owned here, which
// lets the lambdas move parts out of it.
void handle_daemon_event(App& app, protocol::EventPayload payload) {
  namespace event = protocol::event;
  std::visit(
      Overloaded{
          [&](event::JobStateChanged& changed) {
            apply_job_state_changed(app, changed.job_id, std::move(changed.new_state),
                                    std::move(changed.end_scope));
            refresh_sidebar(app);
          },
          [&](event::JobCreated& created) {
            upsert_job(app, created.job_id, created.pipeline, protocol::job_status::Running{},
                       created.start_scope, created.open_hint, {});
            if (created.chain_id && created.chain_index && created.chain_total &&
                *created.chain_total >= 2) {
              auto link = app.cards.links.chains.find(*created.chain_id);
              if (link != app.cards.links.chains.end()) {
                apply_main_view_update(
                    app.main_view,
                    main_view_update::SetRecordDetail{
                        link->second, chain_label(*created.chain_id, *created.chain_index,
                                                  *created.chain_total)});
              }
            }
            // If the cron's trigger was handled first, its card still awaits the job; now that the
            // row exists the card can show it.
            cron_record_text(app, created.job_id);
            refresh_sidebar(app);
          },
          [&](event::ChainProgress& progress) {
            const protocol::ChainInfo& chain = progress.chain;
            auto link = app.cards.links.chains.find(chain.id);
            if (link == app.cards.links.chains.end()) return;
            // The status is set for a chain of any length, while the detail below needs at least
            // two jobs.
            if (CommandRecord* record = record_at(app.main_view, link->second)) {
              record->status = chain_record_status(chain);
            }
            if (chain.total_jobs >= 2) {
              apply_main_view_update(
                  app.main_view,
                  main_view_update::SetRecordDetail{
                      link->second,
                      chain_label(chain.id, chain_progress_position(chain), chain.total_jobs)});
            }
          },
          [&](event::ScriptItemCreated& created) {
            apply_script_item_created(app, created.script_id, created.item);
          },
          [&](event::ScriptFinished& finished) {
            apply_script_finished(app, finished.script_id, finished.status, finished.exit_code,
                                  finished.failed_item_index);
          },
          [&](event::JobRemoved& removed) {
            remove_job_row(app, removed.job_id);
            // Dropping both links keeps a later event with this id from rewriting the old card. No
            // record is removed here.
            app.cards.links.jobs.erase(removed.job_id);
            app.cards.cron_triggers.erase(removed.job_id);
            refresh_sidebar(app);
          },
          [&](event::CronTriggered& triggered) {
            // The card and its link must exist before cron_record_text can fill the body. The
            // refresh then asks for the cron's status after the trigger.
            apply_cron_triggered(app, triggered.cron_id, triggered.job_id);
            cron_record_text(app, triggered.job_id);
            refresh_crons_after_trigger(app);
          },
          [&](event::CronRemoved& removed) {
            // The row goes first, so the rebuilt cards fall back to the cron id as their
            // definition.
            remove_cron_row(app, removed.cron_id);
            refresh_cron_trigger_records(app, removed.cron_id);
            refresh_sidebar(app);
          },
          [&](event::OutputChunk& chunk) {
            append_output_chunk(app.tabs.list, chunk.id, chunk.stream, chunk.data);
          },
          [&](event::OutputChunkBinary& chunk) {
            std::vector<std::uint8_t> bytes;
            // A chunk that cannot be decoded is logged and skipped, so the exception does not
            // leave the event handler.
            try {
              bytes = protocol::base64_decode(chunk.base64);
            } catch (const std::exception& error) {
              common::log_event(common::LogLevel::Warn, "app",
                                "invalid binary output chunk: " + std::string(error.what()),
                                {{"id", chunk.id}});
              return;
            }
            std::string text = common::to_utf8_lossy(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            append_output_chunk(app.tabs.list, chunk.id, chunk.stream, text);
          },
          [](event::OutputEof&) {},
          [&](event::FgOutput& output) {
            apply_foreground_output(app, output.id, output.attachment_id, output.data);
          },
          [&](event::FgControlChanged& changed) {
            apply_control_changed(app, changed.id, changed.attachment_id,
                                  changed.control_available);
          },
          [&](event::FgExited& exited) {
            apply_foreground_exited(app, exited.id, exited.attachment_id, exited.reason);
          },
          [&](event::ShuttingDown& shutting_down) {
            apply_main_view_update(app.main_view,
                                   main_view_update::AppendToLast{"\u26A0 Daemon shutting down: " +
                                                                  shutting_down.reason});
            // Just the flag, the status bar and the stored script finishes change here. The
            // connection handle and the waiting requests are left for handle_disconnected.
            app.link.connected = false;
            app.cards.early_script_finishes.clear();
            apply_status_bar_update(app.status_bar, status_bar_update::SetConnected{false});
          },
      },
      payload);
}

}  // namespace kov::tui
