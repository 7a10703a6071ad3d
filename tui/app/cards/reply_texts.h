#pragma once
// The texts and statuses that daemon replies and events give Command Log cards: job cards and
// status words, job lists, script summaries, chain progress, and short acknowledgements.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/chain_info.h"
#include "protocol/cron_info.h"
#include "protocol/job_info.h"
#include "protocol/job_status.h"
#include "protocol/script_records.h"
#include "tui/app/state/lists/job_rows.h"
#include "tui/app/state/screen/command_record.h"

namespace kov::tui {

// "pending", "running", "done", "failed", "killed", "cancelled(user)" (reason lower-cased).
std::string job_status_text(const protocol::JobStatus& status);
// "scheduled", "paused", "completed", "expired", "failed".
std::string_view cron_status_text(protocol::CronStatus status);
// Pending -> Pending, Running -> Streaming, Done -> Success, every other end -> Error.
RecordStatus job_record_status(const protocol::JobStatus& status);

// The job card: warnings and an empty line, id, status, pending reason, start scope, and for a
// finished job its end scope ("no side effect ({})" when it equals the start scope).
std::string job_record_text(const JobRow& row);

// "no jobs", or one "{id} [{status}] {pipeline}" line per job with its pending reason below.
std::string job_list_text(const std::vector<protocol::JobInfo>& jobs);

// "submitted {n} item(s)", the file source, one "{i}. {source} -> {result}" line per item, and
// where the submission stopped.
std::string script_created_text(const protocol::ScriptSource& source,
                                const std::vector<protocol::ScriptItemInfo>& items,
                                const std::optional<protocol::ScriptSubmitError>& submit_error);
std::string script_item_result_text(const protocol::ScriptItemResult& result);

RecordStatus chain_record_status(const protocol::ChainInfo& chain);
// "chain:{id}/{index + 1}/{total}".
std::string chain_label(std::string_view chain_id, std::uint64_t index, std::uint64_t total);

// "ok", or "kill requested for J1" and the like for ":kill", ":cancel", ":pause", ":resume",
// ":send" with an argument.
std::string ack_text(std::string_view input);
// The command after ":run" or ":cron", else the trimmed input.
std::string strip_command_prefix(std::string_view input);

}  // namespace kov::tui
