/*
 * Turns protocol values and job rows into the text and RecordStatus that cards carry. The
 * functions keep no state and work from their arguments, so a card can be rebuilt from the current
 * row whenever that row changes. Small formatters feed larger ones: job_status_text supplies the
 * status words of both job cards and job lists, and script_item_result_text the right-hand side of
 * a script's item lines. ack_text and strip_command_prefix start from the typed input instead.
 */
#include "tui/app/cards/reply_texts.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <utility>

#include "common/overloaded.h"
#include "common/white_space.h"
#include "tui/app/cards/compact_text.h"

namespace kov::tui {

namespace {

using common::Overloaded;

// job_status_text lower-cases these names, so ChainAborted ends up on screen as
// "cancelled(chainaborted)".
std::string_view cancel_reason_name(protocol::CancelReason reason) {
  switch (reason) {
    case protocol::CancelReason::User:
      return "User";
    case protocol::CancelReason::ChainAborted:
      return "ChainAborted";
    case protocol::CancelReason::Timeout:
      return "Timeout";
  }
  return "User";
}

bool is_running(const protocol::JobStatus& status) {
  return std::holds_alternative<protocol::job_status::Running>(status);
}
bool is_pending(const protocol::JobStatus& status) {
  return std::holds_alternative<protocol::job_status::Pending>(status);
}
bool is_done(const protocol::JobStatus& status) {
  return std::holds_alternative<protocol::job_status::Done>(status);
}

}  // namespace

std::string job_status_text(const protocol::JobStatus& status) {
  // The case numbers follow the order of the alternatives in protocol::JobStatus, so reordering
  // that variant would change the words without a compile error. The default branch expects
  // CancelReason; std::get throws std::bad_variant_access for another alternative.
  switch (status.index()) {
    case 0:
      return "pending";
    case 1:
      return "running";
    case 2:
      return "done";
    case 3:
      return "failed";
    case 4:
      return "killed";
    default: {
      std::string text = "cancelled(";
      text += cancel_reason_name(std::get<protocol::CancelReason>(status));
      text += ")";
      // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
      // char first.
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    }
  }
}

std::string_view cron_status_text(protocol::CronStatus status) {
  switch (status) {
    case protocol::CronStatus::Scheduled:
      return "scheduled";
    case protocol::CronStatus::Paused:
      return "paused";
    case protocol::CronStatus::Completed:
      return "completed";
    case protocol::CronStatus::Expired:
      return "expired";
    case protocol::CronStatus::Failed:
      return "failed";
  }
  return "scheduled";
}

RecordStatus job_record_status(const protocol::JobStatus& status) {
  if (is_pending(status)) return RecordStatus::Pending;
  if (is_running(status)) return RecordStatus::Streaming;
  if (is_done(status)) return RecordStatus::Success;
  return RecordStatus::Error;
}

std::string job_record_text(const JobRow& row) {
  std::vector<std::string> lines;
  for (const std::string& warning : row.warnings) lines.push_back(warning);
  // An empty element turns into the blank line when the lines are joined.
  if (!row.warnings.empty()) lines.emplace_back();
  lines.push_back(row.id);
  lines.push_back("status: " + job_status_text(row.status));
  if (row.pending_reason) lines.push_back("pending reason: " + *row.pending_reason);
  if (row.start_scope) lines.push_back("start scope: " + *row.start_scope);
  // An end scope held by a pending or running job is not shown. With "abc" as both scopes the line
  // reads "end scope: no side effect (abc)"; without a start scope there is nothing to compare and
  // the plain form is used.
  if (!is_pending(row.status) && !is_running(row.status) && row.end_scope) {
    if (row.start_scope && *row.start_scope == *row.end_scope) {
      lines.push_back("end scope: no side effect (" + *row.end_scope + ")");
    } else {
      lines.push_back("end scope: " + *row.end_scope);
    }
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string job_list_text(const std::vector<protocol::JobInfo>& jobs) {
  if (jobs.empty()) return "no jobs";
  std::vector<std::string> lines;
  for (const protocol::JobInfo& job : jobs) {
    lines.push_back(job.id + " [" + job_status_text(job.status) + "] " + job.pipeline);
    if (job.pending_reason) lines.push_back("  pending reason: " + *job.pending_reason);
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string script_item_result_text(const protocol::ScriptItemResult& result) {
  // std::visit needs one return type from the whole set of lambdas, so they all return a
  // std::string by value.
  return std::visit(
      Overloaded{
          [](const protocol::script_item::Job& job) { return job.job_id; },
          [](const protocol::script_item::Cron& cron) { return cron.cron_id; },
          [](const protocol::script_item::Message& message) { return compact_text(message.text); },
          [](const protocol::script_item::Chain& chain) {
            // Chain C1 with jobs J1 and J2 reads "C1 [J1, J2]"; without jobs the brackets are left
            // out.
            if (chain.job_ids.empty()) return chain.chain_id;
            return fmt::format("{} [{}]", chain.chain_id, fmt::join(chain.job_ids, ", "));
          },
      },
      result);
}

std::string script_created_text(const protocol::ScriptSource& source,
                                const std::vector<protocol::ScriptItemInfo>& items,
                                const std::optional<protocol::ScriptSubmitError>& submit_error) {
  std::vector<std::string> lines;
  lines.push_back("submitted " + std::to_string(items.size()) + " item(s)");
  if (auto* file = std::get_if<protocol::script_source::File>(&source)) {
    lines.push_back("source: " + file->path);
  }
  for (const protocol::ScriptItemInfo& item : items) {
    // Item indexes count from zero and are shown from one, so index 0 starts its line with "1. ".
    lines.push_back(std::to_string(item.index + 1) + ". " + compact_text(item.source) + " -> " +
                    script_item_result_text(item.result));
  }
  // The items accepted before the stop are still listed above; an error at index 2 reads "submit
  // stopped at 3."
  if (submit_error) {
    lines.emplace_back();
    lines.push_back("submit stopped at " + std::to_string(submit_error->index + 1) + ". " +
                    compact_text(submit_error->source) + " [" + submit_error->code +
                    "]: " + submit_error->message);
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

// A failed, killed or cancelled job settles Error at once, even when a running job was seen before
// it. Otherwise a running job gives Streaming. Success needs a nonzero total, as many listed jobs
// as that total, and every one of them done: two done jobs of a chain of three still give Pending.
RecordStatus chain_record_status(const protocol::ChainInfo& chain) {
  bool running = false;
  bool all_done = true;
  for (const protocol::ChainJobInfo& job : chain.jobs) {
    const protocol::JobStatus& status = job.status;
    if (std::holds_alternative<protocol::job_status::Failed>(status) ||
        std::holds_alternative<protocol::job_status::Killed>(status) ||
        std::holds_alternative<protocol::CancelReason>(status)) {
      return RecordStatus::Error;
    }
    if (is_running(status)) running = true;
    if (!is_done(status)) all_done = false;
  }
  if (running) return RecordStatus::Streaming;
  if (chain.total_jobs != 0 && chain.jobs.size() == chain.total_jobs && all_done) {
    return RecordStatus::Success;
  }
  return RecordStatus::Pending;
}

// `index` counts from zero: index 0 of 3 in chain C1 gives "chain:C1/1/3".
std::string chain_label(std::string_view chain_id, std::uint64_t index, std::uint64_t total) {
  return "chain:" + std::string(chain_id) + "/" + std::to_string(index + 1) + "/" +
         std::to_string(total);
}

std::string ack_text(std::string_view input) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPhrases = {{
      {":kill", "kill requested for"},
      {":cancel", "cancel requested for"},
      {":pause", "paused"},
      {":resume", "resumed"},
      {":send", "sent"},
  }};
  std::string_view t = common::trim_white_space(input);
  // The shortest prefix in the table has five characters, so shorter input cannot match.
  if (t.size() <= 4) return "ok";
  for (const auto& [prefix, phrase] : kPhrases) {
    if (!t.starts_with(prefix)) continue;
    std::string_view rest = common::trim_white_space(t.substr(prefix.size()));
    // A command without an argument has nothing to name, so a bare ":pause" ends as "ok".
    if (rest.empty()) continue;
    return std::string(phrase) + " " + std::string(rest);
  }
  return "ok";
}

std::string strip_command_prefix(std::string_view input) {
  std::string_view t = common::trim_white_space(input);
  if (t.size() > 3 && t.starts_with(":run")) {
    // starts_with has matched four characters, so substr(4) stays in range; for ":run" alone it
    // gives an empty view.
    std::string_view rest = common::trim_white_space(t.substr(4));
    // A bare ":run" falls through to the end and is returned as it was typed.
    if (!rest.empty()) return std::string(rest);
  }
  if (t.size() > 4 && t.starts_with(":cron")) {
    std::string_view rest = common::trim_white_space(t.substr(5));
    if (!rest.empty()) return std::string(rest);
  }
  return std::string(t);
}

}  // namespace kov::tui
