/*
 * Changes the Command Log's records in place and appends new ones. Updates that find no record are
 * dropped silently, so callers need not check first.
 */
#include "tui/app/state/screen/command_record.h"

namespace kov::tui {

std::string_view record_status_text(RecordStatus status) {
  switch (status) {
    case RecordStatus::Success:
      return "success";
    case RecordStatus::Error:
      return "error";
    case RecordStatus::Pending:
      return "pending";
    case RecordStatus::Streaming:
      return "streaming";
  }
  return "pending";
}

void apply_main_view_update(MainView& view, MainViewUpdate update) {
  if (auto* set_mode = std::get_if<main_view_update::SetMode>(&update)) {
    view.mode = set_mode->mode;
  } else if (auto* append = std::get_if<main_view_update::AppendToLast>(&update)) {
    if (view.records.empty()) return;
    CommandRecord& last = view.records.back();
    last.body.reserve(last.body.size() + append->text.size());
    last.body += append->text;
    // Set even when the appended text is empty, and whatever the status was before, Success and
    // Error included.
    last.status = RecordStatus::Streaming;
  } else if (auto* detail = std::get_if<main_view_update::SetRecordDetail>(&update)) {
    if (CommandRecord* record = record_at(view, detail->index)) {
      record->detail = std::move(detail->detail);
    }
  }
}

size_t append_record(MainView& view, CommandRecord record) {
  view.records.push_back(std::move(record));
  // Scrolling back to 0 brings the new card into view, since the offset counts skipped newest
  // records.
  view.scroll = 0;
  return view.records.size() - 1;
}

// The pointer is good only until the next append, which may reallocate the vector; keep the index
// to find the record later.
CommandRecord* record_at(MainView& view, size_t index) {
  return index < view.records.size() ? &view.records[index] : nullptr;
}

}  // namespace kov::tui
