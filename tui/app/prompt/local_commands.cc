/*
 * Sorts a submitted line by exact match on its trimmed text, and sends what matches no local
 * command as an Eval. A queued request waits in app.link.pending_requests under its id, while one
 * that cannot be queued ends at once as an error record. Restarting runs a hook instead, and
 * clearing does nothing while that map has entries.
 */
#include "tui/app/prompt/local_commands.h"

#include "common/error.h"
#include "common/logging.h"
#include "common/white_space.h"
#include "tui/app/cards/tracked_request.h"
#include "tui/app/prompt/submission.h"
#include "tui/app/tabs/display_tabs.h"

namespace kov::tui {

namespace {

void send_command(App& app, std::string text) {
  PendingRequest pending;
  pending.kind = pending_kind::Command{};
  pending.warnings = text.empty() ? std::vector<std::string>{} : check_chain_spacing(text);
  // Copied, because the text is moved into the Eval below while the pending entry still needs it,
  // also when queueing is refused.
  pending.input = text;
  pending.mode = app.mode;
  if (!app.link.connection) {
    complete_command_record(app, pending, "Error [offline]: kovd is not connected",
                            RecordStatus::Error, std::nullopt);
    return;
  }
  auto queued = queue_request(app, protocol::request::Eval{std::move(text), app.mode});
  if (auto* id = std::get_if<std::uint32_t>(&queued)) {
    app.link.pending_requests.insert_or_assign(*id, std::move(pending));
    update_idle(app);
    return;
  }
  const std::string& refusal = std::get<std::string>(queued);
  common::log_event(common::LogLevel::Warn, "app", "failed to send command: " + refusal);
  complete_command_record(app, pending, "Error [transport]: failed to send command: " + refusal,
                          RecordStatus::Error, std::nullopt);
}

}  // namespace

std::optional<AppEvent> handle_submit(App& app, std::string text) {
  // This view points into text, so it is compared before the move. " :quit " quits, but ":quit
  // now" matches nothing and is sent.
  std::string_view command = common::trim_white_space(text);
  if (command == ":quit" || command == ":exit") return app_event::Quit{};
  if (command == ":clear") return app_event::Clear{};
  if (command == ":restart") {
    restart_daemon(app);
  } else {
    send_command(app, std::move(text));
  }
  return std::nullopt;
}

void restart_daemon(App& app) {
  CommandRecord record;
  record.input = ":restart";
  record.mode = app.mode;
  record.status = RecordStatus::Pending;
  size_t index = append_record(app.main_view, std::move(record));
  CommandRecord& restart = app.main_view.records[index];
  if (!app.link.restart_hook) {
    restart.body = "Error [restart]: restart is unavailable for this session";
    restart.status = RecordStatus::Error;
    return;
  }
  std::optional<common::Error> error = (*app.link.restart_hook)();
  // Looked up again by index: a record appended during the hook could move the storage and leave
  // the earlier reference dangling.
  CommandRecord& after = app.main_view.records[index];
  if (error) {
    after.body = "Error [restart]: failed to restart daemon: " + common::one_line(*error);
    after.status = RecordStatus::Error;
  } else {
    after.body = "daemon restart requested; waiting for reconnect";
  }
}

void clear_command_log(App& app) {
  if (!app.link.pending_requests.empty()) return;
  app.main_view.records.clear();
  app.main_view.scroll = 0;
  clear_display_tabs(app);
  // Links hold indexes into the records cleared above; kept, they could later name an unrelated
  // record.
  app.cards.links = RecordLinks{};
  app.cards.cron_triggers.clear();
  app.cards.early_script_finishes.clear();
  apply_status_bar_update(app.status_bar, status_bar_update::SetIdle{true});
}

}  // namespace kov::tui
