/*
 * Picks one text by a fixed order of preference, queues it on the App, and later hands the queue
 * to a writer supplied by the caller. Choosing and writing are separate steps, so a failed write
 * is only seen, and logged, in flush_clipboard_writes.
 */
#include "tui/app/screen/clipboard.h"

#include <optional>

#include "common/error.h"
#include "common/logging.h"
#include "tui/app/app_state.h"
#include "tui/app/targets/targets_dialog_text.h"

namespace kov::tui {

namespace {

struct CopyCandidate {
  std::string title;
  std::string text;
};

std::optional<CopyCandidate> display_tab_candidate(const App& app) {
  // An index past the end of the list counts as no active tab, so copy_candidate goes on to the
  // newest record.
  if (!app.tabs.active || *app.tabs.active >= app.tabs.list.size()) {
    return std::nullopt;
  }
  const DisplayTab& tab = app.tabs.list[*app.tabs.active];
  std::string title;
  if (const auto* stream = std::get_if<display_target::Stream>(&tab.target)) {
    title = std::string(stream->stream == protocol::OutputStream::Stderr ? "stderr" : "stdout") +
            " " + stream->job_id;
  } else {
    // std::get throws std::bad_variant_access for a target that is neither Stream nor Preview, so
    // a new kind of target needs its own branch here.
    title = std::get<display_target::Preview>(tab.target).label;
  }
  return CopyCandidate{std::move(title), tab.content.text()};
}

// The first of: the attached job's screen, the Targets dialog, the active display tab, the
// newest record.
std::optional<CopyCandidate> copy_candidate(const App& app) {
  if (app.foreground) {
    return CopyCandidate{"fg " + app.foreground->job_id, app.foreground->screen.plain_text()};
  }
  // Tested before the dialog's lines, so a load error is what gets copied even if there are lines
  // to show.
  if (app.targets.error) return CopyCandidate{"targets", *app.targets.error};
  if (auto dialog = targets_dialog_lines(app)) {
    return CopyCandidate{"targets", std::move(dialog->text)};
  }
  if (auto tab = display_tab_candidate(app)) return tab;
  if (!app.main_view.records.empty()) {
    const CommandRecord& record = app.main_view.records.back();
    return CopyCandidate{record.label.value_or("command-record"), record_clipboard_text(record)};
  }
  return std::nullopt;
}

}  // namespace

void copy_to_clipboard(App& app) {
  std::optional<CopyCandidate> candidate = copy_candidate(app);
  if (!candidate) return;
  app.clipboard_writes.push_back(
      ClipboardWrite{std::move(candidate->title), std::move(candidate->text)});
}

// With no label and an empty body the result is three lines, such as "mode: JOB", "input: ls" and
// the status.
std::string record_clipboard_text(const CommandRecord& record) {
  std::string out = "mode: ";
  out += record.mode == protocol::EvalMode::Cron ? "CRON" : "JOB";
  out += "\ninput: " + record.input;
  out += "\nstatus: " + std::string(record_status_text(record.status));
  if (record.label) out += "\nlabel: " + *record.label;
  if (!record.body.empty()) out += "\n\n" + record.body;
  return out;
}

void flush_clipboard_writes(App& app, const std::function<void(std::string_view)>& write) {
  // The queue is taken out before the first write, so a text queued during a write does not
  // disturb this loop and waits for the next flush.
  std::vector<ClipboardWrite> writes = std::move(app.clipboard_writes);
  app.clipboard_writes.clear();
  for (const ClipboardWrite& pending : writes) {
    // Caught per entry, so one failed write does not stop those after it; the failed text is not
    // queued again.
    try {
      write(pending.text);
    } catch (const common::Error& error) {
      common::log_event(common::LogLevel::Warn, "app", "failed to copy content",
                        {{"error", common::one_line(error)}, {"target", pending.target}});
    } catch (const std::exception& error) {
      common::log_event(common::LogLevel::Warn, "app", "failed to copy content",
                        {{"error", error.what()}, {"target", pending.target}});
    }
  }
}

}  // namespace kov::tui
