#pragma once
// Requests the application waits on: what each one is for, and what its reply should become.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/eval_mode.h"

namespace kov::tui {

// The job id text of a display tab that follows live output; it names that job's output channel.
using OutputTarget = std::string;

namespace pending_kind {
// A submitted command that ends in a visible record.
struct Command {
  bool operator==(const Command&) const = default;
};
// A background request ("core subscriptions", ":jobs", ":crons"); never makes a record.
struct Silent {
  std::string label;
  bool operator==(const Silent&) const = default;
};
struct OutputSubscribe {
  OutputTarget target;
  bool operator==(const OutputSubscribe&) const = default;
};
struct OutputUnsubscribe {
  OutputTarget target;
  bool operator==(const OutputUnsubscribe&) const = default;
};
}  // namespace pending_kind

using PendingKind = std::variant<pending_kind::Command, pending_kind::Silent,
                                 pending_kind::OutputSubscribe, pending_kind::OutputUnsubscribe>;

struct PendingRequest {
  std::optional<size_t> record;  // a record already made for it; empty: made from the reply
  PendingKind kind;
  std::string input;                  // the command line; empty for background requests
  std::vector<std::string> warnings;  // put in front of the record's body
  protocol::EvalMode mode = protocol::EvalMode::Job;
  bool operator==(const PendingRequest&) const = default;
};

// A background request of `kind` with no record, no input and no warnings, in mode Job.
PendingRequest background_request(PendingKind kind);

inline bool is_command(const PendingRequest& pending) {
  return std::holds_alternative<pending_kind::Command>(pending.kind);
}

}  // namespace kov::tui
