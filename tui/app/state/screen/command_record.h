#pragma once
// The Command Log: one card per submitted command (and per cron trigger), oldest first, and the
// closed set of changes other parts of the application make to it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/eval_mode.h"

namespace kov::tui {

enum class RecordStatus { Success, Error, Pending, Streaming };

// "success", "error", "pending", "streaming".
std::string_view record_status_text(RecordStatus status);

struct CommandRecord {
  std::string input;                  // the line as typed, or a synthetic one ("cron trigger C1")
  std::string body;                   // may hold ANSI escape sequences
  std::optional<std::string> label;   // job, chain, script or cron id, scope hash
  std::optional<std::string> detail;  // one-line progress note ("chain:C1/2/3")
  protocol::EvalMode mode = protocol::EvalMode::Job;
  RecordStatus status = RecordStatus::Pending;
  bool operator==(const CommandRecord&) const = default;
};

// A record's position in `MainView::records` is its record index; records are only appended, and
// the list is emptied only as a whole.
struct MainView {
  std::vector<CommandRecord> records;
  size_t scroll = 0;  // how many of the newest records are skipped when drawing
  protocol::EvalMode mode = protocol::EvalMode::Job;
};

namespace main_view_update {
struct SetMode {
  protocol::EvalMode mode;
};
// Appends to the last record's body and marks it Streaming; dropped with no records.
struct AppendToLast {
  std::string text;
};
// Dropped when the index names no record.
struct SetRecordDetail {
  size_t index;
  std::string detail;
};
}  // namespace main_view_update

using MainViewUpdate = std::variant<main_view_update::SetMode, main_view_update::AppendToLast,
                                    main_view_update::SetRecordDetail>;

void apply_main_view_update(MainView& view, MainViewUpdate update);

// Appends a record and resets the scroll offset; returns its index.
size_t append_record(MainView& view, CommandRecord record);

// The record at `index`, or nullptr when the index is at or past the end.
CommandRecord* record_at(MainView& view, size_t index);

}  // namespace kov::tui
